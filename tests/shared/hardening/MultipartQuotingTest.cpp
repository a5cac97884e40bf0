// Names in a multipart part's header cannot break out of their quotes.

#include "uMultipartFormData.h"

#include <gtest/gtest.h>

TEST(MultipartQuoting, QuotesAndLineBreaksInNamesAreEncoded)
{
    TqxMultipartFormData form;
    form.AddField(QStringLiteral("na\"me"), QStringLiteral("v"));
    form.AddFileContent(QStringLiteral("f"), QStringLiteral("a\"b\r\nX-Injected: y.txt"), "c",
                        QStringLiteral("text/plain"));
    const QByteArray body = form.Stream();
    EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"na%22me\"\r\n\r\nv\r\n"));
    EXPECT_TRUE(body.contains(
        "Content-Disposition: form-data; name=\"f\"; filename=\"a%22b%0D%0AX-Injected: y.txt\"\r\n"
        "Content-Type: text/plain\r\n\r\nc\r\n"));
    EXPECT_FALSE(body.contains("\r\nX-Injected"));
    // Plain names are written as they are.
    TqxMultipartFormData plain;
    plain.AddField(QStringLiteral("Farm 1"), QStringLiteral("x"));
    EXPECT_TRUE(plain.Stream().contains("name=\"Farm 1\"\r\n"));
}
