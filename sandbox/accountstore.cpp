/*
 * Keeps the sandbox's users in memory, keyed by mobile number, and turns account-set ids into
 * opaque text and back. Nothing is stored elsewhere, so a new store starts from the demo users
 * again. Callers get a user from the store and pass it to the set functions, which keep
 * currentAsid on one of that user's sets.
 */
#include "accountstore.h"

#include <QByteArray>
#include <QtEndian>

namespace {

constexpr char idMagic[] = "VA";
constexpr qsizetype idLength = 10; // 10 bytes: Base64 needs two padding characters

} // namespace

AccountStore::AccountStore()
{
    SandboxUser demo;
    demo.mobile = "13800000000";
    demo.password = "demo123";
    demo.userName = "demo";
    demo.nickname = "演示用户";
    demo.sets = {{7, "演示公司账套", 1, "2023", "12"}, {9, "测试账套", 2, "2024", "3"}};
    demo.currentAsid = 9;
    m_users.emplace(demo.mobile, demo);

    // Has no sets and currentAsid 0, so currentSet() gives null until createSet() is called.
    SandboxUser empty;
    empty.mobile = "13900000000";
    empty.password = "demo123";
    empty.userName = "demo2";
    empty.nickname = "新用户";
    m_users.emplace(empty.mobile, empty);
}

SandboxUser *AccountStore::find(const QString &mobile)
{
    const auto it = m_users.find(mobile);
    return it == m_users.end() ? nullptr : &it->second;
}

const SandboxUser *AccountStore::find(const QString &mobile) const
{
    const auto it = m_users.find(mobile);
    return it == m_users.end() ? nullptr : &it->second;
}

SandboxUser &AccountStore::findOrCreate(const QString &mobile)
{
    if (SandboxUser *user = find(mobile))
        return *user;
    SandboxUser user;
    user.mobile = mobile;
    user.userName = mobile;
    user.nickname = "用户" + mobile.right(4);
    return m_users.emplace(mobile, user).first->second;
}

bool AccountStore::checkPassword(const QString &mobile, const QString &password) const
{
    const SandboxUser *user = find(mobile);
    // The check for an empty password keeps a user who signs in by SMS only from passing with an
    // empty one.
    return user && !user->password.isEmpty() && user->password == password;
}

const AccountSet *AccountStore::currentSet(const SandboxUser &user)
{
    return setById(user, user.currentAsid);
}

const AccountSet *AccountStore::setById(const SandboxUser &user, int asid)
{
    for (const AccountSet &set : user.sets) {
        if (set.asid == asid)
            return &set;
    }
    return nullptr;
}

// The new set becomes the current one. The returned reference points into user.sets, so it must
// not be kept once that list changes.
const AccountSet &AccountStore::createSet(SandboxUser &user, const QString &name, int standard)
{
    // One counter serves all users and starts at 20, clear of the demo ids 7 and 9.
    user.sets.append({m_nextAsid++, name, standard, "2024", "1"});
    user.currentAsid = user.sets.constLast().asid;
    return user.sets.constLast();
}

bool AccountStore::switchTo(SandboxUser &user, int asid)
{
    if (!setById(user, asid))
        return false;
    user.currentAsid = asid;
    return true;
}

QString AccountStore::encryptId(int asid)
{
    // Layout: two magic bytes, two fixed bytes, the id as four big-endian bytes, two closing
    // bytes. These 10 bytes become 16 Base64 characters, the last two being padding.
    QByteArray raw(idMagic);
    raw.append(char(0x5a));
    raw.append(char(0xc3));
    QByteArray number(4, '\0');
    qToBigEndian<qint32>(asid, number.data());
    raw.append(number);
    raw.append("as");
    Q_ASSERT(raw.size() == idLength);
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding));
}

std::optional<int> AccountStore::decryptId(const QString &encrypted)
{
    // The abort option makes a foreign character an error; by default the decoder would skip it.
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        encrypted.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &raw = result.decoded;
    if (!result || raw.size() != idLength || !raw.startsWith(idMagic))
        return std::nullopt;
    // Offset 4 is where encryptId() puts the id; the length check above guarantees the four bytes
    // read here.
    return qFromBigEndian<qint32>(raw.constData() + 4);
}
