/*
 * Shows a title and a message in a frameless, draggable box. The caller sets both through
 * setMessage(), whose mode picks the buttons, and then runs the dialog; showErrorBox() does this
 * in one call for the single-button case.
 */
#include "verdomessagebox.h"
#include "ui_verdomessagebox.h"

#include "framedlook.h"
#include "windowplacement.h"

#include <QMouseEvent>

VerdoMessageBox::VerdoMessageBox(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::VerdoMessageBox)
{
    ui->setupUi(this);
    setProperty("Form", true);
    setWindowTitle(ui->lab_Title->text());

    // Closing a QDialog rejects it, which is how both buttons make exec() give 0.
    connect(ui->btnExit, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btnCancel, &QPushButton::clicked, this, &QDialog::close);

    // With tracking on, moves also arrive while no button is held; m_drag ignores those.
    setMouseTracking(true);
    ui->widgettitle->setMouseTracking(true);
    ui->lab_Title->setMouseTracking(true);

    FramedLook::applyStyleSheet(this);
    setWindowFlags(Qt::FramelessWindowHint);
    // The shadow falls outside the frame but inside the window, so the window's own background
    // must let the desktop through there.
    setAttribute(Qt::WA_TranslucentBackground);
    FramedLook::addDropShadow(ui->frame_main);
}

VerdoMessageBox::~VerdoMessageBox()
{
    delete ui;
}

void VerdoMessageBox::setMessage(const QString &title, const QString &text, int mode)
{
    switch (mode) {
    case 0:
    case 2:
        // Each branch hides or shows the button, so a box used again carries nothing over from its
        // last mode.
        ui->btnCancel->hide();
        ui->lab_Title->setText(title);
        break;
    case 1:
        ui->btnCancel->show();
        ui->lab_Title->setText(title);
        break;
    default:
        ui->btnCancel->show();
        break;
    }
    ui->labInfo->setText(text);
    // Read back from the label because the default branch does not use the title passed in.
    setWindowTitle(ui->lab_Title->text());
}

void VerdoMessageBox::on_btnMsgBoxOk_clicked()
{
    accept();
}

void VerdoMessageBox::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    keepOnScreen(this);
}

void VerdoMessageBox::mousePressEvent(QMouseEvent *event)
{
    m_drag.press(this, event);
}

void VerdoMessageBox::mouseMoveEvent(QMouseEvent *event)
{
    m_drag.move(this, event);
}

void VerdoMessageBox::mouseReleaseEvent(QMouseEvent *)
{
    m_drag.release();
}

void showErrorBox(const QString &title, const QString &text, QWidget *parent)
{
    VerdoMessageBox box(parent);
    box.setMessage(title, text, 2);
    box.exec();
}
