// The camera client's wire pieces on their own: the HTTP reply reader fed whole, split,
// truncated and oversized replies; the SOAP reply reader fed good, malformed and hostile
// XML; the digest and the packed request layout.
#include "sources/onvifwire.h"
#include "sources/ptzrequest.h"

#include <QtTest>

#include <cstring>

using namespace OnvifWire;

namespace {

// Exactly 12 bytes. The Content-Length values of 12 below and the chunk sizes 5 and 7 in the
// chunked row are counted from this text, so changing it means recounting them.
const QByteArray kOkBody = "<a>hello</a>";

// Wraps body in a complete SOAP 1.2 envelope. It declares only the prefixes e and tt; any other
// prefix in body needs its own xmlns, which the "undeclared prefix" row uses to get a refusal.
QByteArray soap(const QByteArray &body)
{
    return "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><e:Header/><e:Body>"
           + body + "</e:Body></e:Envelope>";
}

// count attributes (or namespace declarations with the prefix "xmlns:") named <name>N.
QByteArray attributes(int count, const char *name = "a", const char *value = "")
{
    // The numbers keep the names distinct, because an XML tag may not repeat an attribute. Each
    // entry starts with a space so that the result can follow a tag name directly: attributes(2)
    // gives ' a0="" a1=""'.
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += ' ' + QByteArray(name) + QByteArray::number(i) + "=\"" + value + '"';
    return text;
}

} // namespace

// Lets the enum travel through QVariant, which addColumn() and QFETCH need for the state column.
Q_DECLARE_METATYPE(HttpReplyReader::State)

class TestOnvifWire : public QObject
{
    Q_OBJECT
private slots:
    // The expected status is 0 as long as no header was read to its end, and the header's code
    // after that, even if the body then fails. The expected body holds what was decoded before the
    // reader stopped.
    void httpReply_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("closed"); // the peer closes after the bytes
        QTest::addColumn<HttpReplyReader::State>("state");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        // Also the source of two incomplete rows below: cutting 3 bytes off its end leaves 9 of
        // the 12 announced body bytes, "<a>hello<".
        const QByteArray fixed = "HTTP/1.1 200 OK\r\nContent-Length: 12\r\n\r\n" + kOkBody;
        QTest::newRow("content-length") << fixed << false << HttpReplyReader::Done << 200 << kOkBody;
        QTest::newRow("header names any case")
            << QByteArray("HTTP/1.0 200 OK\r\ncOnTeNt-LeNgTh:   12\r\n\r\n" + kOkBody) << false
            << HttpReplyReader::Done << 200 << kOkBody;
        // 5 bytes "<a>he" and 7 bytes "llo</a>" join to the 12 of kOkBody. The extension after the
        // size and the trailer line must not leak into the body, and the blank line after the
        // trailer ends the reply without a close.
        QTest::newRow("chunked with extension and trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\n<a>he\r\n7\r\nllo</a>\r\n"
                          "0\r\nX-T: 1\r\n\r\n")
            << false << HttpReplyReader::Done << 200 << kOkBody;
        // With neither a length nor chunks, only the peer's close marks the end, so this is the
        // one row that reaches Done through finish().
        QTest::newRow("body to the close") << QByteArray("HTTP/1.1 200 OK\r\n\r\n" + kOkBody) << true
                                           << HttpReplyReader::Done << 200 << kOkBody;
        // The first header is complete and has no body, yet the reader must go on to the second
        // one: the status is 200, not 100.
        QTest::newRow("interim 100 skipped")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n" + fixed) << false << HttpReplyReader::Done << 200 << kOkBody;
        // The reader judges the framing and not the status. A SOAP fault arrives with an error
        // status and its body is still wanted, so 400 ends as Done.
        QTest::newRow("fault status kept") << QByteArray("HTTP/1.1 400 Bad Request\r\nContent-Length: 12\r\n\r\n" + kOkBody)
                                           << false << HttpReplyReader::Done << 400 << kOkBody;
        // Truncated replies: the camera closed before the end.
        QTest::newRow("closed in the header") << QByteArray("HTTP/1.1 200 OK\r\nContent-Le") << true
                                              << HttpReplyReader::Failed << 0 << QByteArray();
        // The header was complete, so the status stays 200 and the 9 bytes received can be read,
        // although the reply as a whole failed.
        QTest::newRow("closed in a fixed body") << fixed.left(fixed.size() - 3) << true << HttpReplyReader::Failed << 200
                                                << QByteArray("<a>hello<");
        // The chunk announces 5 bytes and 3 arrive before the close.
        QTest::newRow("closed in a chunk")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n<a>") << true
            << HttpReplyReader::Failed << 200 << QByteArray("<a>");
        // The same bytes as in the "closed in a fixed body" row, with the connection still open:
        // more may come, so the reader waits and does not fail.
        QTest::newRow("stalled in a body") << fixed.left(fixed.size() - 3) << false << HttpReplyReader::NeedMore << 200
                                           << QByteArray("<a>hello<");
        // Malformed.
        QTest::newRow("no status line") << QByteArray("SOAP 200\r\n\r\n") << false << HttpReplyReader::Failed << 0
                                        << QByteArray();
        QTest::newRow("length not a number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n") << false << HttpReplyReader::Failed << 200
            << QByteArray();
        // The 12 body bytes would satisfy the first length. The reader must still refuse, since
        // with two different lengths the end of the reply is ambiguous.
        QTest::newRow("two lengths disagree")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n" + kOkBody) << false
            << HttpReplyReader::Failed << 200 << QByteArray();
        QTest::newRow("bad chunk size") << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n")
                                        << false << HttpReplyReader::Failed << 200 << QByteArray();
        // The two announced bytes are taken into the body before the missing line end shows, so
        // "ab" stays readable in the failed reader.
        QTest::newRow("chunk without CRLF")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY") << false
            << HttpReplyReader::Failed << 200 << QByteArray("ab");
        // Oversized.
        QTest::newRow("announced length over the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 262145\r\n\r\n") << false << HttpReplyReader::Failed << 200
            << QByteArray();
        // The cap is inclusive: 262144 is accepted and the reader waits for the body, while 262145
        // in the row before fails on the header alone, before any body byte arrives.
        QTest::newRow("announced length at the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 262144\r\n\r\n") << false << HttpReplyReader::NeedMore
            << 200 << QByteArray();
        // Chunk sizes are hexadecimal: 40001 is 262145, one byte over the cap. It fails on the
        // size line, without waiting for the data.
        QTest::newRow("chunk over the cap")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40001\r\n") << false
            << HttpReplyReader::Failed << 200 << QByteArray();
        // Nothing announces the size here, so the cap has to be checked against the bytes as they
        // collect. The empty expected body means that the body is left uncompared.
        QTest::newRow("body to the close over the cap")
            << QByteArray("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(262145, 'x')) << true << HttpReplyReader::Failed << 200
            << QByteArray();
        // No blank line ever ends this header. The reader must give up by size, or a peer that
        // keeps sending could make it buffer without limit; the status was never taken over, hence
        // 0.
        QTest::newRow("endless header") << QByteArray("HTTP/1.1 200 OK\r\nX: " + QByteArray(20000, 'x')) << false
                                        << HttpReplyReader::Failed << 0 << QByteArray();
    }

    // Every reply gives the same outcome fed at once and fed one byte at a time.
    void httpReply()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, closed);
        QFETCH(HttpReplyReader::State, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        // The first size is longer than the reply, so one feed() carries it all. With size 1 each
        // line end, chunk size and header name is split across calls, and the reader has to keep
        // its place between them.
        for (int piece : {bytes.size() + 1, 1}) {
            HttpReplyReader reader;
            // Stops at the first state other than NeedMore, so in this test a reader that is done
            // or has failed gets no further bytes.
            for (int at = 0; at < bytes.size() && reader.state() == HttpReplyReader::NeedMore; at += piece)
                reader.feed(bytes.mid(at, piece));
            // finish() stands for the peer's close. Rows that end by themselves leave it out,
            // which proves that they do not depend on the close.
            if (closed)
                reader.finish();
            QCOMPARE(reader.state(), state);
            QCOMPARE(reader.status(), status);
            // A failed row with an empty expected body makes no claim about the body: how much was
            // collected before the failure may depend on how the bytes were split.
            if (state != HttpReplyReader::Failed || !body.isEmpty())
                QCOMPARE(reader.body(), body);
            if (state == HttpReplyReader::Failed)
                QVERIFY(!reader.error().isEmpty());
        }
    }

    // A fixed-length reply takes only its own bytes.
    void httpReplyIgnoresTrailingBytes()
    {
        HttpReplyReader reader;
        // Six bytes follow the header and two are announced. The reader ends as Done with "ab" and
        // leaves "cdef" out of the body.
        QCOMPARE(reader.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nabcdef"), HttpReplyReader::Done);
        QCOMPARE(reader.body(), QByteArray("ab"));
    }

    // Many interim replies or trailer lines in one feed are read in one pass, and a
    // reader whose deadline passed stops inside that pass.
    void httpReplyManyPieces_data()
    {
        // The reply is start, then unit repeated to at least 4 MiB, then end. All of it is framing
        // around the two-byte body "ok", so the 262144-byte cap on a body must not count it.
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("unit");
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("interim replies") << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n")
                                         << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        // start already contains the closing chunk of size 0, so the repeated units are trailer
        // lines and the blank line in end completes the reply.
        QTest::newRow("trailer lines")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n")
            << QByteArray("X-Pad: 0123456789\r\n") << QByteArray("\r\n");
    }
    void httpReplyManyPieces()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, unit);
        QFETCH(QByteArray, end);
        QByteArray many;
        // Overshoots by less than one unit, so that the text ends on a whole piece: 167773 interim
        // replies of 25 bytes, or 220753 trailer lines of 19.
        while (many.size() < 4 * 1024 * 1024)
            many += unit;

        // Removing each piece from the front of the buffer would copy hundreds of gigabytes here.
        HttpReplyReader whole;
        QCOMPARE(whole.feed(start + many + end), HttpReplyReader::Done);
        QCOMPARE(whole.body(), QByteArray("ok"));

        // A deadline of 0 has passed before the first byte. end is left out, so a reader that did
        // not look at the clock within the pass would return NeedMore here and not Failed.
        HttpReplyReader late(kMaxReplyBytes, QDeadlineTimer(0));
        QCOMPARE(late.feed(start + many), HttpReplyReader::Failed);
        QCOMPARE(late.error(), QString("no complete reply in time"));

        // In pieces too, and a deadline not yet passed changes nothing.
        HttpReplyReader pieces(kMaxReplyBytes, QDeadlineTimer(60000));
        // 65537 is a multiple of neither unit length (25 and 19), so the cuts move through the
        // lines and fall at different places within them, line ends included.
        const QByteArray all = start + many + end;
        for (int at = 0; at < all.size(); at += 65537)
            pieces.feed(all.mid(at, 65537));
        QCOMPARE(pieces.state(), HttpReplyReader::Done);
        QCOMPARE(pieces.body(), QByteArray("ok"));
    }

    // ok is the expected result of parse(). It is true only for a well-formed SOAP 1.2 envelope
    // that has a body, holds no fault and stays within the size, depth and attribute limits.
    void soapReply_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("ok");

        QTest::newRow("good") << soap("<r:Ok xmlns:r=\"urn:x\"/>") << true;
        // The Body element must exist, but it may be empty. Compare the "no body" row, where the
        // element itself is absent.
        QTest::newRow("empty body") << soap("") << true;
        QTest::newRow("malformed") << soap("<r:Ok xmlns:r=\"urn:x\"><unclosed></r:Ok>") << false;
        // 60 bytes end inside the namespace address of the Envelope tag, so not even the first
        // element is complete.
        QTest::newRow("truncated") << soap("<r:Ok xmlns:r=\"urn:x\"/>").left(60) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("not xml") << QByteArray("HTTP/1.1 200 OK") << false;
        QTest::newRow("undeclared prefix") << soap("<r:Ok/>") << false;
        // Well-formed, and with the right element names. It is refused for its namespace, so names
        // alone are not enough to pass as an envelope.
        QTest::newRow("SOAP 1.1 envelope")
            << QByteArray("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>")
            << false;
        QTest::newRow("no body") << QByteArray("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"/>")
                                 << false;
        // A fault is good XML in a good envelope and still counts as a failed parse, so a caller
        // that got true needs no separate check for one.
        QTest::newRow("fault")
            << soap("<e:Fault><e:Code><e:Value>e:Sender</e:Value></e:Code><e:Reason><e:Text>no</e:Text></e:Reason>"
                    "</e:Fault>")
            << false;
        // The entity b would expand to only 4 x 10 = 40 characters. It is refused all the same, so
        // the refusal does not depend on how large an expansion grows.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                          "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body>&b;</e:Body>"
                          "</e:Envelope>")
            << false;
        // 100 elements, each opened and closed properly, so nothing but the nesting depth can
        // cause the refusal.
        QByteArray deep;
        for (int i = 0; i < 100; ++i)
            deep += "<d>";
        for (int i = 0; i < 100; ++i)
            deep += "</d>";
        QTest::newRow("nested too deeply") << soap(deep) << false;
        // The text alone is 262144 bytes long, so the document with its tags is larger than that.
        QTest::newRow("oversized") << soap("<r:Ok xmlns:r=\"urn:x\">" + QByteArray(262144, 'x') + "</r:Ok>") << false;
        // The XML reader checks each attribute against all before it: a few thousand in
        // one tag would keep it busy for seconds.
        QTest::newRow("256 attributes") << soap("<r:Ok xmlns:r=\"urn:x\"" + attributes(255) + "/>") << true;
        // The declaration of r counts too: 1 + 255 = 256 passes in the row before, 1 + 256 = 257
        // fails here.
        QTest::newRow("257 attributes") << soap("<r:Ok xmlns:r=\"urn:x\"" + attributes(256) + "/>") << false;
        QTest::newRow("20000 attributes") << soap("<r:Ok xmlns:r=\"urn:x\"" + attributes(20000) + "/>") << false;
        // Namespace declarations share the limit with plain attributes. If they were counted apart
        // or not at all, this tag would pass.
        QTest::newRow("257 namespace declarations") << soap("<r:Ok xmlns:r=\"urn:x\"" + attributes(256, "xmlns:p", "urn:p")
                                                            + "/>")
                                                    << false;
        // The tag has 256 attributes but 511 '=' signs, and a '>' in nearly every value. The count
        // must skip quoted values, or it would refuse a good tag or take it as ended too early.
        QTest::newRow("'>' and '=' inside values")
            << soap("<r:Ok xmlns:r=\"urn:x\"" + attributes(255, "a", "x=>y") + "/>") << true;
        // None of these signs belongs to a tag. The CDATA part even begins like one with "<x ", so
        // the count has to recognise comments and CDATA sections to let this document through.
        QTest::newRow("many '=' in a comment, text and CDATA")
            << soap("<!--" + QByteArray(1000, '=') + "--><r:Ok xmlns:r=\"urn:x\">" + QByteArray(1000, '=')
                    + "<![CDATA[<x " + QByteArray(1000, '=') + ">]]></r:Ok>")
            << true;
    }

    void soapReply()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, ok);
        SoapReply reply;
        QCOMPARE(reply.parse(xml), ok);
        // The three results must agree: a refused document always leaves an error text and no body
        // index, and a good one leaves no error and an index of 0 or more.
        QCOMPARE(reply.error().isEmpty(), ok);
        QCOMPARE(reply.body() >= 0, ok);
    }

    // The local time comes first in the reply and is valid too (2001-01-01 01:01:01), so taking
    // the first Time and Date found would give a wrong result without any error.
    void systemTime()
    {
        SoapReply reply;
        QVERIFY(reply.parse(soap(
            "<d:GetSystemDateAndTimeResponse xmlns:d=\"urn:d\"><d:SystemDateAndTime><tt:LocalDateTime><tt:Time>"
            "<tt:Hour>1</tt:Hour><tt:Minute>1</tt:Minute><tt:Second>1</tt:Second></tt:Time><tt:Date><tt:Year>2001"
            "</tt:Year><tt:Month>1</tt:Month><tt:Day>1</tt:Day></tt:Date></tt:LocalDateTime><tt:UTCDateTime><tt:Time>"
            "<tt:Hour>16</tt:Hour><tt:Minute>38</tt:Minute><tt:Second>30</tt:Second></tt:Time><tt:Date><tt:Year>2026"
            "</tt:Year><tt:Month>12</tt:Month><tt:Day>14</tt:Day></tt:Date></tt:UTCDateTime></d:SystemDateAndTime>"
            "</d:GetSystemDateAndTimeResponse>")));
        QCOMPARE(readSystemTime(reply), QDateTime(QDate(2026, 12, 14), QTime(16, 38, 30), Qt::UTC));

        // Hour 25 is fine as XML, so parse() succeeds. The bad value has to surface as an invalid
        // QDateTime, which a caller must check before using the time.
        SoapReply bad;
        QVERIFY(bad.parse(soap("<d:R xmlns:d=\"urn:d\"><tt:UTCDateTime><tt:Time><tt:Hour>25</tt:Hour><tt:Minute>0"
                               "</tt:Minute><tt:Second>0</tt:Second></tt:Time><tt:Date><tt:Year>2026</tt:Year>"
                               "<tt:Month>1</tt:Month><tt:Day>1</tt:Day></tt:Date></tt:UTCDateTime></d:R>")));
        QVERIFY(!readSystemTime(bad).isValid());
    }

    // Each service has an XAddr element of the same name, so the address must be looked up below
    // the element of the wanted service. Blanks around it are trimmed, and a service that is not
    // listed gives an empty string.
    void capabilities()
    {
        SoapReply reply;
        QVERIFY(reply.parse(soap("<d:GetCapabilitiesResponse xmlns:d=\"urn:d\"><d:Capabilities>"
                                 "<tt:Device><tt:XAddr>http://a/dev</tt:XAddr></tt:Device>"
                                 "<tt:Media><tt:XAddr> http://a/media </tt:XAddr></tt:Media>"
                                 "<tt:PTZ><tt:XAddr>http://a/ptz</tt:XAddr></tt:PTZ>"
                                 "</d:Capabilities></d:GetCapabilitiesResponse>")));
        QCOMPARE(readCapabilityAddress(reply, "Media"), QString("http://a/media"));
        QCOMPARE(readCapabilityAddress(reply, "PTZ"), QString("http://a/ptz"));
        QCOMPARE(readCapabilityAddress(reply, "Imaging"), QString());
    }

    // The profile with a PTZ configuration is chosen over an earlier one without.
    void profiles()
    {
        SoapReply reply;
        QVERIFY(reply.parse(soap(
            "<m:GetProfilesResponse xmlns:m=\"urn:m\">"
            "<m:Profiles token=\"p0\"><tt:VideoSourceConfiguration><tt:SourceToken>v0</tt:SourceToken>"
            "</tt:VideoSourceConfiguration></m:Profiles>"
            "<m:Profiles token=\"p1\"><tt:VideoSourceConfiguration><tt:SourceToken>v1</tt:SourceToken>"
            "</tt:VideoSourceConfiguration><tt:PTZConfiguration token=\"z\"/></m:Profiles></m:GetProfilesResponse>")));
        // Both tokens must come from the same profile: p1 with v1. Mixing p1 with the first video
        // source v0 would address the wrong source.
        ProfileTokens tokens;
        QVERIFY(readProfileTokens(reply, &tokens));
        QCOMPARE(tokens.profile, QString("p1"));
        QCOMPARE(tokens.videoSource, QString("v1"));

        // A reply without profiles is a good SOAP reply, so the lack of one shows only in the
        // false returned by readProfileTokens().
        SoapReply none;
        QVERIFY(none.parse(soap("<m:GetProfilesResponse xmlns:m=\"urn:m\"/>")));
        QVERIFY(!readProfileTokens(none, &tokens));
    }

    void presets()
    {
        SoapReply reply;
        QVERIFY(reply.parse(soap("<p:GetPresetsResponse xmlns:p=\"urn:p\"><p:Preset token=\"t1\"><tt:Name>1</tt:Name>"
                                 "</p:Preset><p:Preset token=\"t9\"><tt:Name>Door</tt:Name></p:Preset>"
                                 "</p:GetPresetsResponse>")));
        // The presets keep the order of the reply. Token and name are separate values: the preset
        // named "1" has the token "t1".
        const QVector<Preset> list = readPresets(reply);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).token, QString("t1"));
        QCOMPARE(list.at(0).name, QString("1"));
        QCOMPARE(list.at(1).token, QString("t9"));
        QCOMPARE(list.at(1).name, QString("Door"));
    }

    // Base64(SHA-1(nonce + created + password)), values worked out independently.
    void digest()
    {
        // The bytes 0 to 15, beginning with a zero byte: code that treated the nonce as a C string
        // would hash an empty one and miss the expected digest.
        QByteArray nonce(16, '\0');
        for (int i = 0; i < 16; ++i)
            nonce[i] = char(i);
        QCOMPARE(passwordDigest(nonce, "2026-12-14T15:38:30Z", "s3cret"), QByteArray("sYh3JjKmxh5OFYH4tUOSgESQgyI="));
        // An empty password is valid input and still gives a digest over the nonce and the time.
        QCOMPARE(passwordDigest("nonce", "2003-12-15T14:43:07Z", ""), QByteArray("Eb1pXoLIrtWF6Rr2HwnizqBiPR3="));
        // Every field is padded to two digits and the text ends in Z. The digest covers these
        // exact characters, so another spelling of the same moment would change it.
        QCOMPARE(createdText(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)), QByteArray("2026-01-02T03:04:05Z"));

        // The inputs of the first digest above, so the same digest must appear in the header. The
        // password itself must not appear, and the '<' in the user name must be escaped to keep
        // the header well-formed.
        const QByteArray header = securityHeader("ad<min", "s3cret", nonce, "2026-12-14T15:38:30Z");
        QVERIFY(!header.contains("s3cret"));
        QVERIFY(header.contains("<wsse:Username>ad&lt;min</wsse:Username>"));
        QVERIFY(header.contains("#PasswordDigest\">sYh3JjKmxh5OFYH4tUOSgESQgyI=</wsse:Password>"));
        QVERIFY(!header.contains("PasswordText"));
    }

    void ptzRequestLayout()
    {
        PtzRequest r;
        // Clears the bytes behind the short strings, so that the layout checks and the zero after
        // "cam" do not depend on what the memory held before.
        std::memset(&r, 0, sizeof r);
        std::strcpy(r.id, "cam");
        std::strcpy(r.url, "rtsp://h/x");
        r.control = 0x01020304;
        r.speed = 0.5f;
        r.preset = 200;
        const QByteArray bytes = r.toBytes();
        // 64 bytes of id, 256 of url, 4 of control, 4 of speed and 1 of preset make 329. Padding
        // at the end for alignment would give 332 and break the wire format.
        QCOMPARE(bytes.size(), 329);
        QCOMPARE(bytes.left(4), QByteArray("cam\0", 4));
        QCOMPARE(bytes.mid(64, 11), QByteArray("rtsp://h/x\0", 11));
        // Numbers go out little-endian: 0x01020304 as 04 03 02 01, and 0.5f, whose bits are
        // 0x3f000000, as 00 00 00 3f.
        QCOMPARE(bytes.mid(320, 4).toHex(), QByteArray("04030201"));
        QCOMPARE(bytes.mid(324, 4).toHex(), QByteArray("0000003f"));
        // 200 does not fit a signed char, so the cast is needed to compare it as the unsigned byte
        // it is.
        QCOMPARE(quint8(bytes.at(328)), quint8(200));

        PtzRequest back;
        // Bytes after the first 329 are ignored, while one byte too few, 328, is refused.
        QVERIFY(PtzRequest::fromBytes(bytes + "extra", &back));
        QCOMPARE(back.control, 0x01020304);
        QCOMPARE(back.speed, 0.5f);
        QVERIFY(!PtzRequest::fromBytes(bytes.left(328), &back));
    }
};

// The pieces under test need no window, so the tests run with a QCoreApplication and no display.
QTEST_GUILESS_MAIN(TestOnvifWire)
#include "tst_onvifwire.moc"
