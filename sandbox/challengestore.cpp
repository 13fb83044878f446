/*
 * Keeps pending sign-in challenges in memory: text-message codes by mobile number and QR scenes by
 * scene id. A code stays valid until a matching takeSmsCode, a newer code for the same number or
 * clear(). A scene starts as Waiting and leaves that state once, to Confirmed or Unbound; the
 * first poll after a confirmation turns it into Used.
 */
#include "challengestore.h"

#include "tokenstore.h"

#include <QDateTime>
#include <QRandomGenerator>

SmsChallenge ChallengeStore::sendSmsCode(const QString &mobile)
{
    // The upper bound is exclusive, so codes run from 100000 to 999999: six digits, without a
    // leading zero.
    SmsChallenge challenge{mobile, QString::number(QRandomGenerator::global()->bounded(100000, 1000000)),
                           TokenStore::randomText(16), QString::number(QDateTime::currentMSecsSinceEpoch())};
    m_sms.insert(mobile, challenge);
    m_lastSms = challenge;
    return challenge;
}

bool ChallengeStore::takeSmsCode(const QString &mobile, const QString &code, const QString &stamp,
                                 const QString &timeStamp)
{
    const auto it = m_sms.find(mobile);
    if (it == m_sms.end() || it->code != code || it->stamp != stamp || it->timeStamp != timeStamp)
        return false;
    // Reached on a full match only; a wrong try leaves the code valid for another.
    m_sms.erase(it);
    return true;
}

QString ChallengeStore::openScene()
{
    // clear() leaves the serial running, so numbering does not restart after a reset.
    const QString sceneId = QString::number(++m_sceneSerial) + TokenStore::randomText(8);
    m_scenes.insert(sceneId, Scene());
    return sceneId;
}

bool ChallengeStore::confirmScene(const QString &sceneId, const QString &authCode)
{
    const auto it = m_scenes.find(sceneId);
    if (it == m_scenes.end() || it->state != SceneState::Waiting)
        return false;
    *it = {SceneState::Confirmed, authCode};
    return true;
}

bool ChallengeStore::unbindScene(const QString &sceneId)
{
    const auto it = m_scenes.find(sceneId);
    if (it == m_scenes.end() || it->state != SceneState::Waiting)
        return false;
    it->state = SceneState::Unbound;
    return true;
}

QString ChallengeStore::pollScene(const QString &sceneId)
{
    const auto it = m_scenes.find(sceneId);
    if (it == m_scenes.end())
        return "timeout";
    switch (it->state) {
    case SceneState::Waiting:
        return m_waitingAnswer;
    case SceneState::Confirmed:
        // Marked before the code is returned, so that the next poll answers "timeout".
        it->state = SceneState::Used;
        return it->authCode;
    case SceneState::Unbound:
        return "unbind";
    case SceneState::Used:
        break;
    }
    return "timeout";
}

void ChallengeStore::clear()
{
    m_sms.clear();
    m_lastSms.reset();
    m_scenes.clear();
    m_waitingAnswer = QStringLiteral("false");
}
