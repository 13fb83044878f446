/*
 * Builds the fields of a token request once, in listedFields(), and offers them either in that
 * order or sorted by name.
 */
#include "tokenform.h"

#include "buildconfig.h"

static QList<std::pair<QString, QString>> listedFields(const TokenForm &form)
{
    QList<std::pair<QString, QString>> fields{{QStringLiteral("grant_type"), form.grantType}};
    fields += form.grant;
    fields.append({QStringLiteral("client_id"), QLatin1String(BuildConfig::clientId)});
    if (form.withClientSecret)
        fields.append({QStringLiteral("client_secret"), QLatin1String(BuildConfig::oauthClientSecret)});
    if (form.redirectUri)
        fields.append({QStringLiteral("redirect_uri"), *form.redirectUri});
    return fields;
}

FormFields TokenForm::fields() const
{
    FormFields byName;
    // A name that occurs twice keeps its later value here, whereas listed() writes both pairs.
    for (const auto &[key, value] : listedFields(*this))
        byName.insert(key, value);
    return byName;
}

QByteArray TokenForm::listed() const
{
    return encodeFormInOrder(listedFields(*this));
}
