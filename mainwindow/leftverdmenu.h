#pragma once

#include <QMenu>
#include <QPointer>
#include <QToolButton>

// The pop-up sub-menu of a left-menu button. It closes when the pointer leaves both it and its button.
class LeftVerdMenu final : public QMenu
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeftVerdMenu)
public:
    explicit LeftVerdMenu(QWidget *parent);

    // Guarded: a menu rebuild deletes the buttons.
    QPointer<QToolButton> m_pOwnerButton;

    // The owner button stays highlighted while this menu is open.
    void highlightOwner(bool on);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
