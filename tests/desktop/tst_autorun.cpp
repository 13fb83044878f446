/*
 * Checks that switching auto-start on and off agrees with the desktop entry on disk. The entry is
 * read back by separate helpers: desktopEntry yields the raw values, launchedCommand turns an Exec
 * value into an argument list, and startedByAutoRun then judges that list. Entries lie in the
 * autostart folder of a PrivateHome, which cleanup removes after each test function and data row,
 * so none inherits an entry. Because an entry has to name the running program, awkward paths are
 * tested by running a copied probe.
 */
#include "autorun.h"
#include "logcapture.h"
#include "privatehome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Key=value lines of the [Desktop Entry] group, values still escaped.
QMap<QString, QString> desktopEntry(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QMap<QString, QString> keys;
    // The group header must be the very first line; otherwise the map stays empty and comparisons
    // with expected values fail.
    if (lines.value(0) != "[Desktop Entry]")
        return keys;
    for (const QString &line : lines.mid(1)) {
        // Keys of later groups must not count: an Exec under [Desktop Action x] would otherwise
        // replace the main one.
        if (line.startsWith(u'['))
            break;
        const qsizetype equals = line.indexOf(u'=');
        // Splits at the first equals sign, so "Exec=a=b" gives the value "a=b"; lines without a
        // sign or without a key are skipped.
        if (equals > 0)
            keys.insert(line.left(equals), line.mid(equals + 1));
    }
    return keys;
}

// The command line an Exec value starts (the program first), read the way a launcher does: the string escapes
// first, then "%%", then the quoting, which follows the shell's double-quote rules and is left to the shell.
QStringList launchedCommand(const QString &exec)
{
    QString unescaped = exec;
    // A backslash in a path is escaped twice, so four stand in the file. This step leaves two, and
    // the shell's double-quote rules reduce them to one.
    unescaped.replace("\\\\", "\\").replace("%%", "%");
    QProcess shell;
    // printf repeats its format for each argument and ends each with a NUL, so spaces inside an
    // argument do not split it. The program itself is not started, only its command line printed.
    shell.start("/bin/sh", {"-c", "printf '%s\\0' " + unescaped});
    if (!shell.waitForFinished(10000))
        return {};
    QStringList command = QString::fromUtf8(shell.readAllStandardOutput()).split(QChar(u'\0'));
    // The output ends with a NUL, so two arguments split into three parts, the last one empty.
    command.removeLast();
    return command;
}

} // namespace

class TestAutoRun : public QObject
{
    Q_OBJECT
    PrivateHome m_home;

    QString entryPath() const { return m_home.filePath(".config/autostart/Brisqueland.desktop"); }

    // Creates the folder on every call, since cleanup removes it. The text goes out as UTF-8, the
    // encoding desktopEntry decodes.
    void writeEntry(const QString &fileName, const QString &text)
    {
        QDir().mkpath(m_home.filePath(".config/autostart"));
        QFile file(m_home.filePath(".config/autostart/" + fileName));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

private slots:
    // If this fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
    }

    void cleanup() { QDir(m_home.filePath(".config/autostart")).removeRecursively(); }

    void onAndOffKeepOneEntry()
    {
        QVERIFY(!isAutoRunEnabled());

        QVERIFY(setAutoRun(true));
        QVERIFY(isAutoRunEnabled());
        QMap<QString, QString> entry = desktopEntry(entryPath());
        QCOMPARE(entry.value("Type"), QString("Application"));
        QCOMPARE(entry.value("Name"), QString("Verdo云财务软件"));
        QCOMPARE(entry.value("Hidden"), QString("false"));
        QVERIFY(entry.contains("Icon"));
        const QStringList command = launchedCommand(entry.value("Exec"));
        QCOMPARE(command.value(0), QCoreApplication::applicationFilePath());
        // The program so started knows that the desktop session started it.
        QVERIFY(startedByAutoRun(command));

        QVERIFY(setAutoRun(false));
        QVERIFY(!isAutoRunEnabled());
        // Switching off keeps the file and marks it hidden, so the other keys must still be
        // readable.
        entry = desktopEntry(entryPath());
        QCOMPARE(entry.value("Hidden"), QString("true"));
        QCOMPARE(entry.value("Type"), QString("Application"));
    }

    void eachEntryNameIsLogged()
    {
        writeEntry("other-tool.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=true\n");
        QVERIFY(setAutoRun(true));
        // Placed after setAutoRun, so that the names looked for come from the isAutoRunEnabled
        // call below.
        LogCapture log;
        QVERIFY(isAutoRunEnabled());
        QVERIFY(log.lines().contains("Brisqueland"));
        QVERIFY(log.lines().contains("other-tool"));
    }

    void otherEntriesCountAsOff_data()
    {
        const QString self = QCoreApplication::applicationFilePath();
        QString otherCase = self;
        // Flips the case of the last character, so a path ending in "n" then ends in "N". The
        // executable's name must end in a letter, or the path stays equal and the row fails.
        otherCase.back() = otherCase.back().isUpper() ? otherCase.back().toLower() : otherCase.back().toUpper();
        const QString head = "[Desktop Entry]\nType=Application\nName=Verdo云财务软件\n";

        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("moved program") << "Brisqueland.desktop" << head + "Exec=\"/opt/old/VerdoClientAcc\"\n" << false;
        QTest::newRow("letter case") << "Brisqueland.desktop" << head + "Exec=\"" + otherCase + "\"\n" << false;
        // Exec matches here, yet Hidden=true decides.
        QTest::newRow("hidden") << "Brisqueland.desktop" << head + "Exec=\"" + self + "\"\nHidden=true\n" << false;
        QTest::newRow("entry name in other case") << "brisqueland.desktop" << head + "Exec=\"" + self + "\"\n" << false;
        QTest::newRow("Exec in another group")
            << "Brisqueland.desktop" << head + "[Desktop Action x]\nExec=\"" + self + "\"\n"
            << false;
        // The one row expected to be enabled: quotes are optional and a trailing field code is
        // ignored. It relies on the test program's own path needing no quoting.
        QTest::newRow("unquoted, with a field code") << "Brisqueland.desktop" << head + "Exec=" + self + " %U\n"
                                                     << true;
    }

    void otherEntriesCountAsOff()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        writeEntry(fileName, text);
        QCOMPARE(isAutoRunEnabled(), enabled);

        // Switching it on again stores this program.
        QVERIFY(setAutoRun(true));
        QVERIFY(isAutoRunEnabled());
    }

    void pathsThatNeedQuoting()
    {
        QTemporaryDir installs;
        // Holds characters that are special inside double quotes (dollar, quote, backtick,
        // backslash), plus a percent sign, spaces and non-ASCII text.
        const QString folder = installs.filePath("Verdo 云 $HOME \"q\" `id` 100% back\\slash 'a'");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + "/autorun_probe";
        // QFile::copy carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(PROBE_PATH, program));

        QProcess probe;
        // The copy has to make the entry itself, as setAutoRun stores the path of the process
        // calling it.
        probe.start(program, {"on"});
        QVERIFY(probe.waitForFinished(10000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("written 1 enabled 1"));
        const QStringList command = launchedCommand(desktopEntry(entryPath()).value("Exec"));
        QCOMPARE(command.value(0), program);
        QVERIFY(startedByAutoRun(command));

        // The entry names another program, as after a move of the installation.
        QVERIFY(!isAutoRunEnabled());

        probe.start(program, {"off"});
        QVERIFY(probe.waitForFinished(10000));
        // "written 1" says that the off state was stored, "enabled 0" that it is read back as off.
        QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("written 1 enabled 0"));
    }
};

// Creates the QCoreApplication that applicationFilePath needs, without requiring a display.
QTEST_GUILESS_MAIN(TestAutoRun)
#include "tst_autorun.moc"
