#pragma once
// What keeps the stand-in server's log free of secrets and its connections bounded in time.

#include <QByteArray>
#include <QString>

// How the log shows the value of an Authorization header: its scheme and a fingerprint under a
// key of this process, never the credentials. Tests compare a logged header with this.
QString StandInLoggedAuthorization(const QByteArray &AValue);

// The time a request has to arrive whole, from its first byte: a client that trickles its
// request in never restarts it (408 then). Process-wide; 60 s unless a test shortens it.
int StandInRequestTimeoutMs();
void SetStandInRequestTimeoutMs(int AMilliseconds);
