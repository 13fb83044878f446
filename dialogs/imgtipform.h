#pragma once

#include <QByteArray>
#include <QMenu>

namespace Ui {
class ImgTipForm;
}

// A picture pop-up (a QR code) shown under its anchor button while the pointer is over the button or the
// pop-up. Three picture slots; each owner uses one of them.
class ImgTipForm final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImgTipForm)
public:
    explicit ImgTipForm(QWidget *parent = nullptr);
    ~ImgTipForm() override;

    void showImage1() { showImage(m_imageData1); }
    void showImage2() { showImage(m_imageData2); }
    void showImage3() { showImage(m_imageData3); }

    QByteArray m_imageData1;
    QByteArray m_imageData2;
    QByteArray m_imageData3;
    QWidget *m_pAnchor = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void showImage(const QByteArray &data);

    Ui::ImgTipForm *ui;
};
