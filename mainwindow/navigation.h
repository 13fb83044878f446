#pragma once

#include <QString>
#include <QStringList>

// Address and script rules of the in-client navigation: how page addresses get the account-set id and the
// web application's domain, how page functions are called, and how the access token is attached.
namespace Navigation {

// The encrypted account-set id when present (not empty, not "0"), else empty text.
QString currentAppAsid(const QString &encryptASID);

// "?appasid=<id>" when the address has no "?"; "&appasid=<id>" when it has one but no "appasid" anywhere
// (case-sensitive); otherwise the address unchanged.
QString withAppAsid(const QString &address, const QString &appAsid);

// The address itself when it starts with "http" (case-sensitive), else the domain in front of it.
QString tabTarget(const QString &address, const QString &mainDomainUrl);

// function('arg1','arg2'): each argument a single-quoted JavaScript literal in which backslash, quote, line
// breaks and the two Unicode line separators are escaped, so the page receives the text unchanged.
QString pageFunctionCall(const QString &function, const QStringList &arguments);

// "?access_token=<token>" when the address has no "?"; "&access_token=<token>" when it has one but no
// "access_token"; otherwise unchanged.
QString withAccessToken(const QString &address, const QString &token);

} // namespace Navigation
