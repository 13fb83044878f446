#pragma once

class GlobalData;
class QJsonObject;

// Applies an OAuth token reply to the session: "access_token" marks the user signed in (whatever its value)
// and is stored, "refresh_token" and "expires_in" are stored; absent members keep their values.
void applyTokenReply(const QJsonObject &reply, GlobalData &data);
