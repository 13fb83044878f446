#pragma once

#include <QList>
#include <QString>

#include <map>
#include <optional>

struct AccountSet
{
    int asid = 0;
    QString name;
    int standard = 1; // AccountStandard
    QString year;
    QString month;
};

struct SandboxUser
{
    QString mobile;
    QString password; // empty: the user signs in by SMS only
    QString userName;
    QString nickname;
    QList<AccountSet> sets;
    int currentAsid = 0; // 0: no account set
};

// The service's users and their account sets, starting with the two demo users.
class AccountStore
{
public:
    AccountStore();

    SandboxUser *find(const QString &mobile);
    const SandboxUser *find(const QString &mobile) const;
    // An unknown mobile becomes a new user without password or account set (SMS sign-up).
    SandboxUser &findOrCreate(const QString &mobile);
    bool checkPassword(const QString &mobile, const QString &password) const;

    static const AccountSet *currentSet(const SandboxUser &user);
    static const AccountSet *setById(const SandboxUser &user, int asid);
    const AccountSet &createSet(SandboxUser &user, const QString &name, int standard);
    bool switchTo(SandboxUser &user, int asid);

    // The opaque id the web application hands out: URL-safe Base64 that always ends in "==".
    static QString encryptId(int asid);
    static std::optional<int> decryptId(const QString &encrypted);

private:
    std::map<QString, SandboxUser> m_users; // node-based: references stay valid as users are added
    int m_nextAsid = 20;
};
