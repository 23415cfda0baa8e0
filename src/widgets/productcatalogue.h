#pragma once

#include "productad.h"

#include <QVector>

// The vendor's products that the banner advertises, in the order it shows them.
QVector<ProductAd> productCatalogue();
