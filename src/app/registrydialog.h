#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;

// The operator's choice of registry: a Query API URL, or the registries discovery finds.
// OK hands the choice (an empty URL for discovery) to the window; when the window refuses it,
// the reason shows in the dialog and the dialog stays open.
class RegistryDialog : public QDialog
{
    Q_OBJECT

public:
    // False with the reason when the URL cannot be used.
    using Apply = std::function<bool(const QString &url, QString *errorText)>;

    RegistryDialog(const QString &currentUrl, Apply apply, QWidget *parent = nullptr);

    void accept() override;

private:
    void showDiscoveryChoice();

    Apply apply;
    QLineEdit *urlEdit;
    QCheckBox *discoveryBox;
    QLabel *errorLabel;
};
