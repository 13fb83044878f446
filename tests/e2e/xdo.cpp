/*
 * Runs the xdotool program for each call and turns what it prints into window ids, titles,
 * rectangles or plain success. The look-ups and actions in Xdo all end in run, which leaves the
 * reason for a failure in the shared string failure. A later success does not clear that string,
 * so lastError is worth reading only right after a call that failed.
 */
#include "xdo.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <optional>

namespace {

QString failure;

// xdotool's output, or nothing when it failed. A search that finds nothing ends with 1 and says nothing.
std::optional<QString> run(const QStringList &arguments, bool isSearch = false)
{
    QProcess process;
    process.setProgram(QStringLiteral("xdotool"));
    process.setArguments(arguments);
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    process.start();
    // A start that fails inside start() has already sent its quit, and a quit before exec() is
    // lost. Entering the loop then would wait out the whole ten seconds.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        failure = QStringLiteral("xdotool %1: no answer").arg(arguments.join(u' '));
        return std::nullopt;
    }
    const QByteArray errors = process.readAllStandardError();
    // A search without a match ends with 1 and prints no error, so it comes back as an empty
    // string and search turns that into an empty list, not into nothing.
    const bool foundNone = isSearch && process.exitCode() == 1 && errors.trimmed().isEmpty();
    if (process.exitStatus() != QProcess::NormalExit || (process.exitCode() != 0 && !foundNone)) {
        failure = QStringLiteral("xdotool %1: %2").arg(arguments.join(u' '), QString::fromLocal8Bit(errors));
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QStringList lines(const std::optional<QString> &output)
{
    return output ? output->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

std::optional<QStringList> search(const QStringList &arguments)
{
    const std::optional<QString> output = run(QStringList{QStringLiteral("search")} + arguments, true);
    if (!output)
        return std::nullopt;
    return lines(output);
}

} // namespace

namespace Xdo {

std::optional<QStringList> visibleWindows(const QString &titlePattern)
{
    return search({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), titlePattern});
}

std::optional<QStringList> visibleWindowsOf(qint64 pid)
{
    return search({QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
}

QString title(const QString &window)
{
    return run({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
}

QString focusedWindow()
{
    return run({QStringLiteral("getwindowfocus")}).value_or(QString()).trimmed();
}

QRect geometry(const QString &window)
{
    QRect rect;
    // Lines look like "X=10"; other names are skipped. The move calls keep the size and the set
    // calls keep the corner, so the order of the lines does not matter. A failed call gives no
    // lines and therefore a null rectangle.
    for (const QString &line : lines(run({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}))) {
        const QString name = line.section(u'=', 0, 0);
        const int value = line.section(u'=', 1).toInt();
        if (name == u"X")
            rect.moveLeft(value);
        else if (name == u"Y")
            rect.moveTop(value);
        else if (name == u"WIDTH")
            rect.setWidth(value);
        else if (name == u"HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

bool click(const QString &window, QPoint at)
{
    // Moving and clicking share one xdotool run, so no other call from here can move the pointer
    // in between.
    return run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool move(const QString &window, QPoint to)
{
    return run({QStringLiteral("windowmove"), window, QString::number(to.x()), QString::number(to.y())}).has_value();
}

bool typeText(const QString &text)
{
    return run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}).has_value();
}

bool key(const QString &keys)
{
    return run({QStringLiteral("key"), keys}).has_value();
}

QString lastError()
{
    return failure;
}

} // namespace Xdo
