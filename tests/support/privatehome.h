#pragma once

#include <QTemporaryDir>

// A home of the test's own: HOME and the XDG folders (config, data, state, cache) point into one temporary
// folder for the rest of the process, so that nothing a test writes meets the user's files or another test's.
class PrivateHome
{
public:
    PrivateHome();

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
