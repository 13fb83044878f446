#pragma once

#include <QDialog>

namespace Ui {
class NewsAppDialog;
}

// A window for the service's news page ("会计头条") in a view that keeps to the service's pages. It lives with the main window,
// not with the dialogs the login needs, so that the login never pulls in the browser engine.
class NewsAppDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewsAppDialog)
public:
    explicit NewsAppDialog(QWidget *parent = nullptr);
    ~NewsAppDialog() override;

    // The news page's address: path "/app/kuaijitoutiaopage.aspx" on the "Site.newsSiteUrl" host.
    static QString newsPageUrl();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::NewsAppDialog *ui;
};
