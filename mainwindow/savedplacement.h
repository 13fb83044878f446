#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

// Keeps the window's size, position and maximised state across runs, in a state file of the program's own:
// saved a moment after each change, whenever the window leaves the screen and as the program ends (a program
// ended by the desktop never hides its window), restored before it first shows.
class SavedPlacement final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SavedPlacement)
public:
    SavedPlacement(QWidget *window, const QString &filePath);

    // Where the window was last time (on a screen that is still there), or its first size fitted into the
    // primary screen and centred there.
    void restore();
    void save() const;

    // The first placement: size no larger than the available area, centred in it.
    static QRect firstPlacement(QSize size, const QRect &available);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QString m_filePath;
    // A drag or a resize is a stream of changes: saved once it has settled.
    QTimer m_saveLater;
};
