#pragma once

#include <QByteArray>
#include <QMenu>

namespace Ui {
class ImgTipForm;
}

// A picture tip (a QR code) shown under its anchor button while the pointer is over the button or the tip, or
// while the keyboard asked for it on the button. It never takes the focus.
class ImgTipForm final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImgTipForm)
public:
    explicit ImgTipForm(QWidget *parent = nullptr);
    ~ImgTipForm() override;

    void showImage(const QByteArray &data);

    QWidget *m_pAnchor = nullptr;

protected:
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    Ui::ImgTipForm *ui;
};
