#pragma once

#include <QHash>
#include <QString>

#include <optional>

struct SmsChallenge
{
    QString mobile;
    QString code; // six digits
    QString stamp;
    QString timeStamp;
};

// The sign-in challenges that wait for the user: SMS codes and WeChat QR scenes.
class ChallengeStore
{
public:
    SmsChallenge sendSmsCode(const QString &mobile);
    // True when code and stamps match the last code sent to the mobile; a match uses the code up.
    bool takeSmsCode(const QString &mobile, const QString &code, const QString &stamp, const QString &timeStamp);
    std::optional<SmsChallenge> lastSms() const { return m_lastSms; }

    QString openScene();
    bool hasScene(const QString &sceneId) const { return m_scenes.contains(sceneId); }
    bool confirmScene(const QString &sceneId, const QString &authCode);
    bool unbindScene(const QString &sceneId);
    // The scene runs out as on the real service: its checks answer "timeout" and its picture is gone.
    bool expireScene(const QString &sceneId) { return m_scenes.remove(sceneId) > 0; }
    // The waiting answer ("false" unless set) while waiting, the authorization code once (then "timeout"),
    // "unbind", or "timeout" for a scene the sandbox does not know.
    QString pollScene(const QString &sceneId);
    void setWaitingAnswer(const QString &answer) { m_waitingAnswer = answer; }

    void clear();

private:
    enum class SceneState { Waiting, Confirmed, Unbound, Used };
    struct Scene
    {
        SceneState state = SceneState::Waiting;
        QString authCode;
    };
    QHash<QString, SmsChallenge> m_sms; // by mobile
    std::optional<SmsChallenge> m_lastSms;
    QHash<QString, Scene> m_scenes;
    int m_sceneSerial = 0;
    QString m_waitingAnswer = QStringLiteral("false");
};
