#pragma once

#include <QString>

// One entry of the product banner's catalogue.
struct ProductAd
{
    QString title;
    QString description;
    QString link;
    QString background; // resource path of a 1920 x 105 PNG
};
