/*
 * Wraps a NewsView in a dialog and starts loading the news page as soon as it is constructed; each
 * time the dialog is shown, keepOnScreen gets it after the base class has handled the event.
 */
#include "newsappdialog.h"
#include "ui_newsappdialog.h"

#include "endpoints.h"
#include "newsview.h"
#include "windowplacement.h"

NewsAppDialog::NewsAppDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NewsAppDialog)
{
    ui->setupUi(this);
    // A child of the dialog: destroyed with it.
    auto *view = new NewsView(SiteHosts::fromEndpoints(), this);
    view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui->verticalLayout->addWidget(view);
    view->navigateToUrl(newsPageUrl());
}

NewsAppDialog::~NewsAppDialog()
{
    // Not a QObject, so no parent deletes it.
    delete ui;
}

QString NewsAppDialog::newsPageUrl()
{
    return getEndpointUrl(QStringLiteral("Site.newsSiteUrl")) + QStringLiteral("/app/kuaijitoutiaopage.aspx");
}

void NewsAppDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepOnScreen(this);
}
