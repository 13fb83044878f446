/*
 * Keeps the client's start at login in a single autostart file. setAutoRun() writes the whole
 * entry and judges success by parsing the file again, and isAutoRunEnabled() relies on the same
 * parser. What execArgument() encodes must therefore come back unchanged through unescapeValue()
 * and execProgram(), or a correct entry would read as a failure. No state is held between calls,
 * so edits made to the file from outside count at the next call.
 */
#include "autorun.h"

#include "apppaths.h"
#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <optional>

namespace {

const QString entryName = QStringLiteral("Brisqueland");
const QString entrySuffix = QStringLiteral(".desktop");

QString autostartDir()
{
    return AppPaths::configHome() + QStringLiteral("/autostart");
}

QString entryPath()
{
    return autostartDir() + u'/' + entryName + entrySuffix;
}

// What the entry says about this program.
struct AutostartEntry
{
    // The plain path, without quotes or escapes; those exist only in the file.
    QString program;
    bool hidden = false;

    bool operator==(const AutostartEntry &) const = default;
};

// One Exec argument: quoted, with the characters that stay special inside quotes escaped, "%" doubled
// (field codes), and then the value-level escapes of a desktop entry string applied.
QString execArgument(const QString &program)
{
    QString quoted;
    for (const QChar c : program) {
        // For /opt/a$b this pass gives "/opt/a\$b" with the quotes, and the second pass makes it
        // "/opt/a\\$b".
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    quoted = u'"' + quoted + u'"';

    // Has to run after the quoting, because the backslashes added there need doubling too; a
    // backslash in the path ends up as four.
    QString value;
    for (const QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

// The value-level escapes undone: \s \n \t \r \\.
QString unescapeValue(const QString &value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and stays as it is.
        if (value.at(i) != u'\\' || i + 1 == value.size()) {
            text += value.at(i);
            continue;
        }
        switch (value.at(++i).unicode()) {
        case 's':
            text += u' ';
            break;
        case 'n':
            text += u'\n';
            break;
        case 't':
            text += u'\t';
            break;
        case 'r':
            text += u'\r';
            break;
        default:
            // Covers the doubled backslash; an unknown escape loses its backslash and keeps its
            // character.
            text += value.at(i);
        }
    }
    return text;
}

// The program of an Exec command line: its first argument, quoted or not, with "%%" read as "%".
QString execProgram(const QString &commandLine)
{
    QString program;
    bool quoted = false;
    for (qsizetype i = 0; i < commandLine.size(); ++i) {
        const QChar c = commandLine.at(i);
        // Comes before the quote test, so that an escaped quote joins the path instead of ending
        // the quoted part.
        if (quoted && c == u'\\' && i + 1 < commandLine.size()) {
            program += commandLine.at(++i);
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && c.isSpace()) {
            // Blanks before the program are skipped, the first one after it ends it: "/opt/my
            // app/x" --autostart, with those quotes, gives /opt/my app/x.
            if (!program.isEmpty())
                break;
        } else if (c == u'%' && i + 1 < commandLine.size() && commandLine.at(i + 1) == u'%') {
            program += c;
            ++i;
        } else {
            program += c;
        }
    }
    return program;
}

// Nothing when the file cannot be opened or its main group has no Exec line; of repeated keys the
// last one counts.
std::optional<AutostartEntry> readEntry()
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    AutostartEntry entry;
    bool inMainGroup = false;
    bool hasExec = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, may have an Exec of their own, which must not
            // replace the main one.
            inMainGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inMainGroup || line.startsWith(u'#') || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QStringLiteral("Exec")) {
            entry.program = execProgram(unescapeValue(value));
            hasExec = true;
        } else if (key == QStringLiteral("Hidden")) {
            entry.hidden = value == QStringLiteral("true");
        }
    }
    if (!hasExec)
        return std::nullopt;
    return entry;
}

// QSaveFile replaces the entry only in commit(), so a failure before that leaves the earlier one
// in place.
bool writeEntry(const AutostartEntry &entry)
{
    if (!QDir().mkpath(autostartDir()))
        return false;
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    // One arg() call fills all the places in a single pass; with chained calls, a path holding
    // "%2" would have that text replaced as well.
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Verdo云财务软件\n"
                       "Exec=%1 %3\n"
                       "Icon=VerdoClientAcc\n"
                       "Terminal=false\n"
                       "Hidden=%2\n")
            .arg(execArgument(entry.program), entry.hidden ? QStringLiteral("true") : QStringLiteral("false"),
                 QLatin1String(autoRunArgument));
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

bool startedByAutoRun(const QStringList &arguments)
{
    // The program's own name comes first and is never the argument.
    return arguments.indexOf(QLatin1String(autoRunArgument), 1) > 0;
}

bool isAutoRunEnabled()
{
    // A folder that does not exist lists nothing, and the answer is then false.
    const QDir dir(autostartDir());
    bool listed = false;
    for (const QString &fileName : dir.entryList({u'*' + entrySuffix}, QDir::Files | QDir::CaseSensitive, QDir::Name)) {
        const QString name = fileName.chopped(entrySuffix.size());
        qCDebug(lcDialogs).noquote() << name;
        listed |= name == entryName;
    }
    if (!listed)
        return false;
    const std::optional<AutostartEntry> entry = readEntry();
    return entry && !entry->hidden && entry->program == QCoreApplication::applicationFilePath();
}

bool setAutoRun(bool on)
{
    const AutostartEntry written{QCoreApplication::applicationFilePath(), !on};
    if (!writeEntry(written))
        qCWarning(lcDialogs).noquote() << "cannot write autostart entry:" << entryPath();
    // Also decides after a failed write: an entry that already says the same still counts as
    // success.
    return readEntry() == written;
}
