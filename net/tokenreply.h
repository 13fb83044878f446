#pragma once

class QJsonObject;
class UserToken;

// Whether a token reply can start or carry on a session: its "access_token" is text that is not empty.
bool isUsableTokenReply(const QJsonObject &reply);

// Applies a usable OAuth token reply to the token: "access_token" is stored, and "refresh_token" and
// "expires_in" when present (absent members keep their values), and the access token's end from the lifetime.
// A reply that is not usable changes nothing and gives false; true means the user is signed in with the token.
bool applyTokenReply(const QJsonObject &reply, UserToken &token);
