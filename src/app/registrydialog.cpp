/*
 * Asks for a registry and closes only once the choice is accepted. The check box decides which
 * input counts: ticked, the URL field is disabled and its text ignored. accept() passes the result
 * to the callback and takes an empty error text as success.
 */
#include "app/registrydialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

RegistryDialog::RegistryDialog(const QString &currentUrl, Apply apply, QWidget *parent)
    : QDialog(parent), apply(std::move(apply)), urlEdit(new QLineEdit(currentUrl, this)),
      discoveryBox(new QCheckBox(tr("Use discovery"), this)), errorLabel(new QLabel(this))
{
    setWindowTitle(tr("Registry"));
    urlEdit->setObjectName(QStringLiteral("registryUrlEdit"));
    urlEdit->setPlaceholderText(tr("e.g. http://10.0.0.9:8080/x-nmos/query/v1.3"));
    urlEdit->setMinimumWidth(420);
    discoveryBox->setObjectName(QStringLiteral("useDiscoveryBox"));
    discoveryBox->setToolTip(tr("Find the plant's registries over multicast DNS "
                                "(_nmos-query._tcp); without one, peer-to-peer discovery"));
    // An empty current URL stands for discovery, so the box starts ticked.
    discoveryBox->setChecked(currentUrl.isEmpty());
    errorLabel->setObjectName(QStringLiteral("registryError"));
    errorLabel->setWordWrap(true);
    errorLabel->hide();

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(tr("Query API URL:"), urlEdit);
    form->addRow(QString(), discoveryBox);
    layout->addLayout(form);
    layout->addWidget(errorLabel);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &RegistryDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RegistryDialog::reject);
    layout->addWidget(buttons);

    connect(discoveryBox, &QCheckBox::toggled, this, &RegistryDialog::showDiscoveryChoice);
    // The box was set before its signal was connected, so the field's state has to be brought in
    // line here once.
    showDiscoveryChoice();
}

void RegistryDialog::showDiscoveryChoice()
{
    urlEdit->setEnabled(!discoveryBox->isChecked());
    // An error shown for the earlier choice no longer applies. The field's text is kept, so
    // unticking the box brings it back.
    errorLabel->hide();
}

void RegistryDialog::accept()
{
    const QString url = discoveryBox->isChecked() ? QString() : urlEdit->text().trimmed();
    QString error;
    // An empty field is refused here, since the callback would take an empty URL for discovery.
    if (!discoveryBox->isChecked() && url.isEmpty())
        error = tr("Enter the registry's Query API URL, or choose \"Use discovery\".");
    else if (!apply(url, &error) && error.isEmpty())
        error = tr("The registry cannot be used.");
    // The text alone decides, not the callback's result: a callback that returns true must leave
    // it empty, or the dialog stays open.
    if (!error.isEmpty()) {
        errorLabel->setText(error);
        errorLabel->show();
        return;
    }
    QDialog::accept();
}
