#pragma once
// The failure of a request that changes something (POST, PUT, PATCH, DELETE) which went out
// but got no whole answer: it timed out, or the connection closed before or while the answer
// came. The server may have done it, so it is no failed connection ("Unable to connect to
// server." is for a connection that could not be made). The HTTP client reports it with this
// text, and a result from no answer carries it as its content.

#include <QString>

QString NoAnswerText();
