/*
 * Checks the JSON layer by sending text through it in both directions: what the streaming writer
 * produces is parsed again, and its bytes are compared with the dump of an equal tree. Later cases
 * read typed fields from a parsed document and parse a file inside its own buffer. The cases share
 * no state, since each one builds its own writer, document or temporary folder.
 */
#include "data/json_dom.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

class TestJson : public QObject
{
    Q_OBJECT

private slots:
    void writerEscapesTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quotes and backslash") << QStringLiteral("say \"hi\" \\ bye");
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\rd") + QChar(0x01) + QChar(0x1F);
        QTest::newRow("accents") << QStringLiteral("ação é");
        QTest::newRow("outside the basic plane") << QStringLiteral("𝐀😀");
        QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }
    void writerEscapesTexts()
    {
        QFETCH(QString, text);
        json::Writer out;
        out.beginObject().field("t", text).endObject();
        const Json parsed = json::parse(std::string_view(out.text()));
        QCOMPARE(json::toQString(parsed["t"].get<std::string>()), text);
        // Equal bytes, not just equal meaning, tie the writer's escapes to the form the tree dump
        // uses.
        QCOMPARE(QByteArray::fromStdString(out.text()), json::dump(Json{{"t", json::toStd(text)}}));
    }

    void loneSurrogateBecomesReplacementCharacter()
    {
        json::Writer out;
        // 0xD800 is the first half of a surrogate pair, but an x follows instead of the second
        // half. It has no UTF-8 form, so U+FFFD must take its place and the x must survive.
        out.value(QString(QChar(0xD800)) + QStringLiteral("x"));
        QCOMPARE(json::toQString(json::parse(std::string_view(out.text())).get<std::string>()),
                 QString(QChar(0xFFFD)) + QStringLiteral("x"));
    }

    void numbersKeepTheirKind()
    {
        json::Writer out;
        // 9007199254740993 is 2^53 + 1, which a double cannot hold: a detour through one would
        // give ...992. The real 3.0 must keep its fraction in the text, or it would parse as an
        // integer.
        out.beginArray().value(qint64(3)).value(3.0).value(0.1).value(-9007199254740993LL).endArray();
        const Json parsed = json::parse(std::string_view(out.text()));
        QVERIFY(parsed[0].is_number_integer());
        QVERIFY(parsed[1].is_number_float());
        QCOMPARE(parsed[2].get<double>(), 0.1);
        QCOMPARE(parsed[3].get<int64_t>(), -9007199254740993LL);
    }

    void sharedJsonFromTextAndTreeAgree()
    {
        const std::string text = R"({"a":3.0,"b":[1,{"c":null}],"d":"é"})";
        // The text is compact, so the tree can be dumped back to exactly these bytes. A 3.0
        // shortened to 3 would break that.
        const SharedJson fromText = SharedJson::fromText(text);
        const SharedJson fromTree(json::parse(std::string_view(text)));
        QVERIFY(fromText == fromTree);
        QCOMPARE(fromTree.text(), text);
        QVERIFY(fromText.get()["a"].is_number_float());
        QVERIFY(SharedJson().isNull());
        QVERIFY(SharedJson::fromText("null").isNull());
        QCOMPARE(SharedJson().text(), std::string("null"));
    }

    void domReaderFollowsTheFieldRules()
    {
        const json::DomDocument doc(R"({"i":3,"r":3.0,"s":"x","n":null,"l":["a",1],"o":{"k":1}})");
        const json::DomValue root = doc.root();
        using namespace json::fields;
        QCOMPARE(requiredInteger(root, "i"), 3);
        // An integer field refuses 3.0 although its value is whole, while a number field accepts
        // the integer 3.
        QVERIFY_THROWS_EXCEPTION(DecodeError, requiredInteger(root, "r"));
        QCOMPARE(requiredNumber(root, "i"), 3.0);
        QVERIFY(!optionalString(root, "n"));
        QVERIFY(!optionalString(root, "absent"));
        // Null and absent both read as no value, but a wrong type is an error and does not count
        // as absent.
        QVERIFY_THROWS_EXCEPTION(DecodeError, optionalString(root, "i"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, optionalStringList(root, "l"));
        QCOMPARE(optionalObject(root, "o").text(), std::string(R"({"k":1})"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, json::DomDocument("{\"a\":"));
    }

    // A file read with room for the parser's padding is parsed in place: only its own bytes count,
    // whatever lies in the room after them.
    void paddedFileParsesInPlace()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("doc.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"s":"x","l":[1,2]})");
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = json::readPadded(file);
        QCOMPARE(bytes, QByteArray(R"({"s":"x","l":[1,2]})"));
        QVERIFY(bytes.capacity() - bytes.size() >= 64);
        // Fills the spare room with closing braces, so a parser that ran past size() would meet
        // extra tokens.
        std::fill(bytes.data() + bytes.size(), bytes.data() + bytes.capacity(), '}');
        const json::DomDocument doc(std::as_const(bytes));
        QCOMPARE(json::fields::optionalString(doc.root(), "s"), std::optional<QString>(QStringLiteral("x")));
        // Drops the document's own closing brace. The filler braces beyond the end must not stand
        // in for it, so the parse has to fail.
        bytes.chop(1);
        QVERIFY_THROWS_EXCEPTION(DecodeError, json::DomDocument(std::as_const(bytes)));
    }
};

QTEST_GUILESS_MAIN(TestJson)
#include "tst_json.moc"
