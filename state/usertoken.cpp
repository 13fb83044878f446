/*
 * Passes parent to the QObject base and does nothing more.
 */
#include "usertoken.h"

UserToken::UserToken(QObject *parent)
    : QObject(parent)
{
}
