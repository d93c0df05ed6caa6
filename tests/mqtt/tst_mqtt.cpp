// tablo-cli mqtt end to end: a real Mosquitto broker on 127.0.0.1 (a free port, a password file
// and an ACL), board simulators on ptys, the bridges as built, and mosquitto_pub/mosquitto_sub as
// the centre.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>
#include <memory>

#include "Sim.h"

namespace {

constexpr int Wait = 30000;   // generous: a loaded 2-core machine
const QString Password = "secret-%1";
// Ten figures as the board gets them (slots 9 and 10 are hidden by the default settings).
const QStringList Ten{"2.6515", "3.1000", "12345", "0.5000", "1.0000", "2.0000", "3.0000", "4.0000", "00000", "00000"};

QByteArray setPayload(const QStringList &figures, const QString &id)
{
    return QJsonDocument(QJsonObject{{"figures", QJsonArray::fromStringList(figures)}, {"id", id}}).toJson(QJsonDocument::Compact);
}

QByteArray sendLine(const QStringList &texts)
{
    return "SEND=" + texts.join(',').toLatin1() + ",;\r\n";
}

QString file(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(f.fileName()));
    return f.fileName();
}

// Runs a program to its end, its output kept from the test's (or in `out`).
int run(const QString &program, const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool ended = p.waitForFinished(Wait);
    if (out)
        *out = p.readAllStandardOutput();
    return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool waitFor(const std::function<bool()> &done, int ms = Wait) { return QTest::qWaitFor(done, ms); }

// A killed bridge leaves its port's lock file naming its pid, which another program started
// meanwhile may get: the file goes, as an administrator would remove it after a kill.
void dropLockOf(qint64 pid)
{
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")})
        for (const QFileInfo &lock : QDir(dir).entryInfoList({"LCK..*"}, QDir::Files)) {
            QFile f(lock.filePath());
            if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == QByteArray::number(pid))
                QFile::remove(lock.filePath());
        }
}

// The broker, with the users "centre" and one per board (its id), and the ACL of the README.
struct Broker {
    QTemporaryDir dir;
    int port = 0;
    int tlsPort = 0;   // with `tls`: a second listener, with a self-signed certificate
    QProcess proc;

    static int freePort()   // on 127.0.0.1
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        return probe.serverPort();
    }
    explicit Broker(const QStringList &users, bool tls = false)
    {
        port = freePort();
        QByteArray tlsListener;
        if (tls) {   // and "other-ca.pem", a CA that did not sign it
            tlsPort = freePort();
            for (const QString &name : {"server", "other-ca"})
                QCOMPARE(run("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                         "-days", "2", "-subj", "/CN=127.0.0.1", "-keyout", dir.filePath(name + ".key"),
                                         "-out", dir.filePath(name + ".pem")}),
                         0);
            tlsListener = QString("listener %1 127.0.0.1\ncertfile %2\nkeyfile %3\n")
                              .arg(tlsPort).arg(dir.filePath("server.pem"), dir.filePath("server.key")).toLatin1();
        }
        const QString passwords = file(dir, "passwd", "");
        for (const QString &u : QStringList{"centre"} + users)
            run("mosquitto_passwd", {"-b", passwords, u, Password.arg(u)});
        QByteArray acl = "user centre\ntopic readwrite tablo/#\n\n";
        for (const char *t : {"figures/set", "brightness/set", "lighting/set", "clock/set"})
            acl += QByteArray("pattern read tablo/%u/") + t + "\n";
        for (const char *t : {"result", "state", "status", "events", "board", "info"})
            acl += QByteArray("pattern write tablo/%u/") + t + "\n";
        acl += "pattern read tablo/%u/status\npattern write tablo/response/%u/#\n";
        for (const QString &u : users)   // boards a* are in group ga, b* in gb
            acl += "\nuser " + u.toLatin1() + "\ntopic read tablo/group/g" + u.left(1).toLatin1() + "/#\n";
        file(dir, "acl", acl);
        // As root the broker would drop to its own user, who cannot read the test's folder.
        file(dir, "conf", QString("listener %1 127.0.0.1\nallow_anonymous false\npassword_file %2\nacl_file %3\n%4")
                              .arg(port).arg(passwords, dir.filePath("acl"), ::getuid() == 0 ? "user root\n" : "")
                              .toLatin1() + tlsListener);
        start();
    }
    ~Broker() { stop(); }
    void start()
    {
        // Debian puts the broker in /usr/sbin, which a user's PATH often lacks.
        QString broker = QStandardPaths::findExecutable("mosquitto");
        if (broker.isEmpty())
            broker = QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/local/sbin"});
        QVERIFY2(!broker.isEmpty(), "no mosquitto (Debian package mosquitto; scripts/deps.sh installs it)");
        proc.start(broker, {"-c", dir.filePath("conf")});
        QVERIFY(waitFor([this] { return run("mosquitto_pub", pub("probe", "x")) == 0; }));
    }
    void stop()
    {
        proc.terminate();
        proc.waitForFinished(10000);
    }
    QStringList login(const QString &user) const
    {
        return {"-h", "127.0.0.1", "-p", QString::number(port), "-u", user, "-P", Password.arg(user), "-q", "1"};
    }
    QStringList pub(const QString &topic, const QByteArray &payload, const QString &user = "centre") const
    {
        return login(user) + QStringList{"-t", topic, "-m", QString::fromUtf8(payload)};
    }
    void publish(const QString &topic, const QByteArray &payload, bool retained = false, const QString &user = "centre")
    {
        QCOMPARE(run("mosquitto_pub", pub(topic, payload, user) + (retained ? QStringList{"-r"} : QStringList())), 0);
    }
};

// Everything the centre sees under tablo/: "topic payload" lines.
struct Feed {
    QProcess proc;
    QList<QByteArray> lines;
    explicit Feed(const Broker &b)
    {
        proc.start("mosquitto_sub", b.login("centre") + QStringList{"-v", "-t", "tablo/#"});
        QObject::connect(&proc, &QProcess::readyReadStandardOutput, [this] {
            while (proc.canReadLine())
                lines << proc.readLine().trimmed();
        });
        QTest::qWait(300);
    }
    ~Feed()
    {
        proc.disconnect();
        proc.kill();
        proc.waitForFinished();
    }
    QList<QJsonObject> on(const QString &topic) const
    {
        QList<QJsonObject> out;
        for (const QByteArray &l : lines)
            if (l.startsWith(topic.toLatin1() + ' '))
                out << QJsonDocument::fromJson(l.mid(topic.size() + 1)).object();
        return out;
    }
    QList<QJsonObject> results(const QString &id) const { return on("tablo/" + id + "/result"); }
    QString lastId(const QString &id) const
    {
        const QList<QJsonObject> r = results(id);
        return r.isEmpty() ? QString() : r.last()["id"].toString();
    }
};

// A simulator and its bridge.
struct Board {
    QString id;
    Sim sim;
    QTemporaryDir dir;
    QProcess bridge;
    QByteArray out, err;   // results, and what went wrong
    QStringList extra;     // more options of the bridge
    Board(const Broker &b, const QString &boardId, const QStringList &simOptions = {}, const QString &password = {},
          const QString &port = {}, const QStringList &extraOptions = {}, const QByteArray &moreSettings = {})
        : id(boardId), sim(simOptions), extra(extraOptions)
    {
        QObject::connect(&bridge, &QProcess::readyReadStandardOutput, [this] { out += bridge.readAllStandardOutput(); });
        QObject::connect(&bridge, &QProcess::readyReadStandardError, [this] { err += bridge.readAllStandardError(); });
        QFile::setPermissions(file(dir, "pw", (password.isNull() ? Password.arg(id) : password).toLatin1() + "\n"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file(dir, "ini", ("[Settings]\r\nPort_Number=" + (port.isEmpty() ? sim.port() : port) + "\r\nAttempts=2\r\nTimeout_for_command=2000\r\n"
                          + (moreSettings.contains("Manage_Checksumms") ? "" : "Manage_Checksumms=0\r\n")).toLatin1() + moreSettings);
        start(b);
    }
    ~Board()
    {
        stop();
        bridge.disconnect();
    }
    void start(const Broker &b, const QString &group = {})
    {
        bridge.start(TABLO_CLI_PATH, QStringList{"mqtt", "--broker", QString("127.0.0.1:%1").arg(b.tlsPort ? b.tlsPort : b.port), "--id", id, "--group",
                                      group.isEmpty() ? "g" + id.left(1) : group, "--user", id, "--password-file", dir.filePath("pw"),
                                      "--settings", dir.filePath("ini"), "--state-dir", dir.filePath("state")} + extra);
    }
    bool connected(int times = 1) { return waitFor([&] { return out.count("Connected to") >= times; }); }
    void stop()
    {
        if (bridge.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(bridge.processId()), SIGTERM);
        bridge.waitForFinished(Wait);
    }
};

} // namespace

class TestMqtt : public QObject {
    Q_OBJECT
    std::unique_ptr<Broker> m_broker;
    std::unique_ptr<Feed> m_feed;
    std::unique_ptr<Board> m_a1, m_a2, m_b1;

private slots:
    void initTestCase()
    {
        m_broker = std::make_unique<Broker>(QStringList{"a1", "a2", "b1", "b2", "c1", "a3", "a4", "c2", "c3", "d1", "d2", "d3", "d4"});
        m_feed = std::make_unique<Feed>(*m_broker);
        m_a1 = std::make_unique<Board>(*m_broker, "a1");
        m_a2 = std::make_unique<Board>(*m_broker, "a2", QStringList{"--events", "--event-interval", "300"});
        m_b1 = std::make_unique<Board>(*m_broker, "b1", QStringList{"--pace", "--baud", "1200"});
        for (Board *b : {m_a1.get(), m_a2.get(), m_b1.get()})
            QVERIFY2(b->connected(), b->out);
    }

    // A board's own set and its group's set reach the wire; the results carry the request ids and
    // the verified read-back; another group's board gets nothing.
    void setsReachTheirBoards()
    {
        m_broker->publish("tablo/a1/figures/set", setPayload(Ten, "own"));
        QVERIFY(waitFor([&] { return m_feed->results("a1").size() == 1; }));
        QCOMPARE(m_feed->results("a1")[0]["not_shown"].toArray(), QJsonArray({9, 10}));   // hidden slots
        QStringList group = Ten;
        group[0] = "2.7000";
        m_broker->publish("tablo/group/ga/figures/set", setPayload(group.mid(0, 3), "group"));
        QVERIFY(waitFor([&] { return m_feed->results("a1").size() == 2 && m_feed->results("a2").size() == 1; }));
        QCOMPARE(m_a1->sim.received(), "READ=;\r\n" + sendLine(Ten) + "READ=;\r\n" + sendLine(group) + "READ=;\r\n");
        QVERIFY(m_a2->sim.received().contains(sendLine(group.mid(0, 3) + QStringList(7, "1.0000"))));
        QCOMPARE(m_b1->sim.receivedCount("SEND="), 0);
        const QJsonObject r = m_feed->results("a1").last();
        QCOMPARE(r["id"].toString(), "group");
        QCOMPARE(r["outcome"].toString(), "sent-ok");
        QCOMPARE(r["sent"].toArray(), QJsonArray::fromStringList(group));
        QCOMPARE(r["board"].toArray(), QJsonArray::fromStringList(group));
        QVERIFY(waitFor([&] {   // the state follows the result on its own topic
            const QList<QJsonObject> states = m_feed->on("tablo/a1/state");
            return !states.isEmpty() && states.last()["figures"].toArray() == QJsonArray::fromStringList(group);
        }));
        QCOMPARE(m_feed->on("tablo/a1/status").last(), QJsonObject());   // "online" is no JSON
        QVERIFY(m_feed->lines.contains("tablo/a1/status online"));
        QVERIFY(waitFor([&] { return !m_feed->on("tablo/a2/events").isEmpty(); }));
        QVERIFY(m_feed->on("tablo/a2/events")[0]["line"].toString().startsWith("EVENT "));
        QVERIFY(m_feed->on("tablo/a1/events").isEmpty());
    }

    // Controller commands reach the wire as tablo-cli sends them, with their results; every kind of
    // bad payload gets a "rejected" result naming the reason, and nothing is sent.
    void requests_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("wire");   // empty: rejected
        QTest::addColumn<QString>("said");      // the request id, or the rejection's reason
        QTest::newRow("brightness") << "brightness" << QByteArray("75") << QByteArray("BRIG=3;\r\n") << QString();
        QTest::newRow("lighting") << "lighting" << QByteArray(R"({"value":"on","id":"L1"})") << QByteArray("LIGH=1;\r\n") << "L1";
        QTest::newRow("clock") << "clock" << QByteArray("01.02.26 10:11:12") << QByteArray("TIME=01.02.26 10:11:12;\r\n") << QString();
        QTest::newRow("over 4 KiB") << "figures" << QByteArray(R"({"figures":["1"],"id":")") + QByteArray(4100, 'x') + "\"}"
                                    << QByteArray() << "more than 4096";
        QTest::newRow("not JSON") << "figures" << QByteArray("{figures: 1}") << QByteArray() << "not valid JSON";
        QTest::newRow("not an object") << "figures" << QByteArray("[\"1\"]") << QByteArray() << "not a JSON object";
        QTest::newRow("no figures") << "figures" << QByteArray(R"({"id":"x"})") << QByteArray() << "missing or not a list";
        QTest::newRow("eleven") << "figures" << setPayload(Ten + QStringList{"1"}, "x") << QByteArray() << "holds 11 entries";
        QTest::newRow("a number") << "figures" << QByteArray(R"({"figures":[2.5]})") << QByteArray() << "figure 1 is not a text";
        QTest::newRow("a comma") << "figures" << setPayload({"1", "2,65"}, "x") << QByteArray()
                                 << "figure 2 \"2,65\" is not digits";
        QTest::newRow("bad brightness") << "brightness" << QByteArray("max") << QByteArray() << "brightness takes one of";
        QTest::newRow("bad lighting") << "lighting" << QByteArray(R"({"value": 1})") << QByteArray() << "\"value\" is missing";
        QTest::newRow("bad clock") << "clock" << QByteArray("31.02.26 10:00:00") << QByteArray() << "clock takes now or";
        // Rows whose payload has the id "k": the rejection names it.
        QTest::newRow("cut by the board") << "figures" << setPayload({"2.5", "123456"}, "k") << QByteArray()
                                          << "figure 2 \"123456\" would show as \"12345\"";
        QTest::newRow("a key twice") << "figures" << QByteArray(R"({"id":"k","figures":["1"],"figures":["2"]})") << QByteArray()
                                     << "holds a key twice";
        QTest::newRow("cut short") << "figures" << QByteArray(R"({"id":"k","figures":["1")") << QByteArray() << "not valid JSON";
        QTest::newRow("group brightness") << "group/ga/brightness" << QByteArray("min") << QByteArray("BRIG=0;\r\n") << QString();
    }
    void requests()
    {
        QFETCH(QString, topic);
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, wire);
        QFETCH(QString, said);
        const QByteArray before = m_a1->sim.received();
        const qsizetype seen = m_feed->results("a1").size();
        m_broker->publish((topic.startsWith("group/") ? "tablo/" : "tablo/a1/") + topic + "/set", payload);
        QVERIFY(waitFor([&] { return m_feed->results("a1").size() == seen + 1; }));
        const QJsonObject r = m_feed->results("a1").last();
        QCOMPARE(r["outcome"].toString(), wire.isEmpty() ? "rejected" : "sent-ok");
        if (wire.isEmpty()) {
            QVERIFY2(r["reason"].toString().contains(said), qPrintable(r["reason"].toString()));
            if (payload.contains(R"("id":"k")"))
                QCOMPARE(r["id"].toString(), "k");
            QTest::qWait(300);
        } else {
            QCOMPARE(r["request"].toString(), topic.section('/', -1));
            QCOMPARE(r["id"].toString(), said);
        }
        QCOMPARE(m_a1->sim.received(), before + wire);
    }

    // The journal in the bridge's state folder holds every result a1 published, in order.
    void journalHoldsEveryResult()
    {
        QByteArray json;
        QCOMPARE(run(TABLO_CLI_PATH, {"journal", "--json", "--journal", m_a1->dir.filePath("state/journal.sqlite")}, &json), 0);
        QStringList journal, feed;
        for (const QJsonValue &v : QJsonDocument::fromJson(json).array()) {
            const QJsonObject o = v.toObject();
            QCOMPARE(o["source"].toString(), "mqtt");
            QCOMPARE(o["board_id"].toString(), "a1");
            journal << o["request"].toString() + ' ' + o["outcome"].toString();
        }
        for (const QJsonObject &r : m_feed->results("a1"))
            feed << r["id"].toString() + ' ' + r["outcome"].toString();
        QCOMPARE(journal, feed);
    }

    // A request with an MQTT 5 response topic gets its result there too, below the board's own
    // id, with its correlation data and the board named; a response topic the ACL forbids is
    // refused by the broker, and the bridge says so.
    void responseTopic()
    {
        QProcess sub;
        sub.start("mosquitto_sub", m_broker->login("centre") + QStringList{"-V", "mqttv5", "-C", "1", "-F", "%t %D %p", "-t", "tablo/response/#"});
        QTest::qWait(500);
        const QStringList v5{"-V", "mqttv5", "-D", "publish", "correlation-data", "c-17", "-D", "publish", "response-topic"};
        QCOMPARE(run("mosquitto_pub", m_broker->pub("tablo/a1/lighting/set", "off") + v5 + QStringList{"tablo/response/centre/7"}), 0);
        QVERIFY(sub.waitForFinished(Wait));
        const QByteArray line = sub.readAllStandardOutput().trimmed();
        QVERIFY2(line.startsWith("tablo/response/a1/centre/7 c-17 {"), line);
        const QJsonObject answer = QJsonDocument::fromJson(line.mid(line.indexOf('{'))).object();
        QCOMPARE(answer["command"].toString(), "LIGH=0");
        QCOMPARE(answer["board_id"].toString(), "a1");
        QCOMPARE(run("mosquitto_pub", m_broker->pub("tablo/a1/lighting/set", "on") + v5 + QStringList{"elsewhere/a1"}), 0);
        QVERIFY(waitFor([&] { return m_a1->err.contains("refused the message on elsewhere/a1: Not authorized"); }));
    }

    // A flood of sets while an upload runs: one more upload, with the last figures; every set
    // replaced while it waited is told which one replaced it.
    void floodWhileUploading()
    {
        m_broker->publish("tablo/b1/figures/set", setPayload(Ten, "first"));
        QVERIFY(m_b1->sim.waitForReceived("SEND=", 1, Wait));
        QProcess flood;
        flood.start("mosquitto_pub", m_broker->login("centre") + QStringList{"-t", "tablo/b1/figures/set", "-l"});
        for (int k = 0; k < 100; ++k)
            flood.write(setPayload(QStringList{QString::number(10000 + k)}, QString::number(k)) + "\n");
        flood.closeWriteChannel();
        QVERIFY(flood.waitForFinished(Wait));
        QVERIFY(waitFor([&] { return m_feed->results("b1").size() >= 101; }));
        QTest::qWait(1000);
        QStringList verified;
        QMap<QString, QString> replacedBy;
        for (const QJsonObject &r : m_feed->results("b1")) {
            if (r["outcome"].toString() == "sent-ok")
                verified << r["id"].toString();
            else if (r["outcome"].toString() == "superseded")
                replacedBy.insert(r["id"].toString(), r["by"].toString());
        }
        QCOMPARE(m_feed->results("b1").size(), 101);
        QCOMPARE(verified, (QStringList{"first", "99"}));
        QCOMPARE(replacedBy.size(), 99);
        for (int k = 0; k < 99; ++k)
            QCOMPARE(replacedBy.value(QString::number(k)), QString::number(k + 1));
        QCOMPARE(m_b1->sim.receivedCount("SEND="), 2);
        QVERIFY2(m_b1->sim.received().endsWith(sendLine(QStringList{"10099"} + Ten.mid(1)) + "READ=;\r\n"),
                 m_b1->sim.received().right(200));
    }

    // A retained group set is applied when a board starts; a set published while a board was
    // away (its process killed: the broker's will says "offline") is applied when it is back.
    void appliedAtStart()
    {
        m_broker->publish("tablo/group/gb/figures/set", setPayload(Ten.mid(0, 1), "retained"), true);
        Board b2(*m_broker, "b2");
        QVERIFY(waitFor([&] { return m_feed->results("b2").size() == 1; }));
        QCOMPARE(m_feed->results("b2")[0]["id"].toString(), "retained");
        QVERIFY(b2.sim.received().contains(sendLine(Ten.mid(0, 1) + QStringList(9, "1.0000"))));
        m_broker->publish("tablo/group/gb/figures/set", "", true);

        const qint64 killed = b2.bridge.processId();
        b2.bridge.kill();
        b2.bridge.waitForFinished(Wait);
        dropLockOf(killed);
        QVERIFY(waitFor([&] { return m_feed->lines.contains("tablo/b2/status offline"); }));
        m_broker->publish("tablo/b2/figures/set", setPayload(Ten, "while away"));
        b2.start(*m_broker);
        QVERIFY(waitFor([&] { return m_feed->results("b2").size() == 2; }));
        QCOMPARE(m_feed->results("b2")[1]["id"].toString(), "while away");
        QCOMPARE(b2.sim.receivedCount("SEND="), 2);
        QVERIFY(waitFor([&] { return b2.out.contains("session kept"); }));   // its log line may come after the result
        b2.stop();   // a clean stop says "offline" itself
        QCOMPARE(b2.bridge.exitCode(), 0);
        QVERIFY(waitFor([&] { return m_feed->lines.count("tablo/b2/status offline") == 2; }));

        // Started again in another group, with the session that still holds gb: gb's sets are no
        // longer taken.
        b2.start(*m_broker, "gx");
        QVERIFY(b2.connected(3));
        m_broker->publish("tablo/group/gb/figures/set", setPayload({"77777"}, "old group"));
        m_broker->publish("tablo/b2/figures/set", setPayload({"55555"}, "own"));
        QVERIFY(waitFor([&] { return m_feed->lastId("b2") == "own"; }));
        QCOMPARE(b2.sim.receivedCount("SEND="), 3);
        QVERIFY(!b2.sim.received().contains("77777"));
    }

    // The broker stopped and started three times in a row: the bridges connect again each time
    // and take sets as before.
    void brokerRestart()
    {
        for (int time = 1; time <= 3; ++time) {
            m_broker->stop();
            QVERIFY(waitFor([&] { return m_a2->err.count("Broker connection lost") == time; }));
            m_broker->start();
            for (Board *b : {m_a1.get(), m_a2.get(), m_b1.get()})   // the broker kept no sessions
                QVERIFY2(b->connected(time + 1), b->out);
        }
        m_feed = std::make_unique<Feed>(*m_broker);
        for (Board *b : {m_a1.get(), m_a2.get(), m_b1.get()})
            QCOMPARE(b->bridge.state(), QProcess::Running);
        m_broker->publish("tablo/a2/figures/set", setPayload(Ten, "after restart"));
        QVERIFY(waitFor([&] { return m_feed->lastId("a2") == "after restart"; }));
        QCOMPARE(m_a2->sim.receivedCount("SEND="), 2);
    }

    // The broker refuses a wrong password, and a board's user cannot set another board.
    void brokerRefuses()
    {
        Board intruder(*m_broker, "c1", {}, "wrong");
        QVERIFY(waitFor([&] { return intruder.err.contains("refused the connection"); }));
        QVERIFY(!intruder.out.contains("Connected to"));

        const int sends = m_a1->sim.receivedCount("SEND=");
        m_broker->publish("tablo/a1/figures/set", setPayload(Ten, "from a2"), false, "a2");
        m_broker->publish("tablo/a1/figures/set", setPayload(Ten, "from centre"));
        QVERIFY(waitFor([&] { return m_feed->lastId("a1") == "from centre"; }));
        for (const QJsonObject &r : m_feed->results("a1"))
            QVERIFY(r["id"] != "from a2");
        QCOMPARE(m_a1->sim.receivedCount("SEND="), sends + 1);
    }

    // Sets that wait behind a running upload at SIGTERM are kept and applied after the restart;
    // each set gets exactly one result.
    void keptAcrossStop()
    {
        const auto mine = [this] {   // b1 may still be answering the group sets of earlier tests
            QStringList ids;
            for (const QJsonObject &r : m_feed->results("b1"))
                if (r["id"] == "running" || r["id"] == "waiting")
                    ids << r["id"].toString() + ' ' + r["outcome"].toString();
            return ids;
        };
        m_broker->publish("tablo/b1/figures/set", setPayload({"11111"}, "running"));
        QVERIFY(m_b1->sim.waitForReceived("SEND=11111,", 1, Wait));
        m_broker->publish("tablo/b1/figures/set", setPayload({"22222"}, "waiting"));
        QTest::qWait(300);   // the set is at the bridge (no result can tell: it waits)
        m_b1->stop();
        QCOMPARE(m_b1->bridge.exitCode(), 0);
        QVERIFY(m_b1->out.contains("kept for the next start"));
        m_b1->start(*m_broker);
        QVERIFY(waitFor([&] { return mine().size() == 2; }));
        QTest::qWait(500);
        QCOMPARE(mine(), (QStringList{"running sent-ok", "waiting sent-ok"}));
        QCOMPARE(m_b1->sim.receivedCount("SEND=22222,"), 1);
    }

    // An unplugged board is "absent"; when it comes back showing other figures it gets the last
    // verified set again ("restored"). The retained info and state describe it.
    void boardAwayAndBack()
    {
        QTemporaryDir links;
        const QString tty = links.filePath("tty");
        Board a3(*m_broker, "a3", {"--link", tty}, {}, tty);
        QVERIFY(a3.connected());
        m_broker->publish("tablo/a3/figures/set", setPayload(Ten, "before"));
        QVERIFY(waitFor([&] { return m_feed->lastId("a3") == "before"; }));
        QVERIFY(m_feed->lines.contains("tablo/a3/board present"));
        const QJsonObject info = m_feed->on("tablo/a3/info").last();
        QCOMPARE(info["groups"].toArray(), QJsonArray{"ga"});
        QCOMPARE(info["shown"].toArray(), QJsonArray({true, true, true, true, true, true, true, true, false, false}));
        QCOMPARE(info["digits"].toInt(), 5);
        // The state follows the result on its own topic: it may arrive a moment later.
        QVERIFY(waitFor([&] {
            const QList<QJsonObject> states = m_feed->on("tablo/a3/state");
            return !states.isEmpty() && states.last()["request"].toString() == "before";
        }));
        QCOMPARE(m_feed->on("tablo/a3/state").last()["source"].toString(), "tablo/a3/figures/set");

        a3.sim.post("hangup");
        QVERIFY(waitFor([&] { return m_feed->lines.contains("tablo/a3/board absent"); }, 10000));
        QVERIFY(a3.sim.control("field 1=77777") && a3.sim.control("replug"));
        QVERIFY(waitFor([&] { return m_feed->lines.count("tablo/a3/board present") >= 2; }));
        QVERIFY(waitFor([&] { return m_feed->results("a3").size() == 2; }));
        QCOMPARE(m_feed->results("a3")[1]["outcome"].toString(), "restored");
        QCOMPARE(m_feed->results("a3")[1]["id"].toString(), "before");
        QCOMPARE(a3.sim.receivedCount(sendLine(Ten)), 2);
    }

    // The bridge killed (SIGKILL) at each step of a set's life, or a read-back garbled once:
    // after a verify and a restart every set taken has exactly one result, the board ends on the
    // newest, and no older set is sent again.
    void crashAtEachStep_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fault");      // the simulator's behaviour while B goes out
        QTest::addColumn<QByteArray>("killAt");  // killed once the board received this ("": after the result)
        QTest::addColumn<QStringList>("outcomes");   // of B and C
        QTest::addColumn<int>("sendsAfter");         // SEND= lines after the restart
        QTest::newRow("taken, C waiting") << "d1" << "silent 1" << QByteArray("SEND=22222,") << QStringList{"superseded", "sent-ok"} << 1;
        QTest::newRow("sent, not read back") << "d2" << "ok-then-silent 1" << QByteArray("SEND=22222,") << QStringList{"sent-ok"} << 0;
        QTest::newRow("answered") << "d3" << "" << QByteArray() << QStringList{"sent-ok"} << 0;
        QTest::newRow("read-back garbled") << "d4" << "bad-checksum 1" << QByteArray() << QStringList{"connection-error"} << 0;
    }
    void crashAtEachStep()
    {
        QFETCH(QString, id);
        QFETCH(QString, fault);
        QFETCH(QByteArray, killAt);
        QFETCH(QStringList, outcomes);
        QFETCH(int, sendsAfter);
        // With checksums, so that a garbled read-back is told from a good one.
        Board board(*m_broker, id, {}, {}, {}, {"--verify-every", "1s"}, "Manage_Checksumms=1\r\n");
        QVERIFY(board.connected());
        // A result handed to the broker just before the kill may come again after the restart,
        // byte for byte the same: one result.
        const auto outcomesOf = [&](const QString &request) {
            QStringList got;
            QList<QJsonObject> seen;
            for (const QJsonObject &r : m_feed->results(id))
                if (r["id"] == request && !seen.contains(r)) {
                    seen << r;
                    got << r["outcome"].toString();
                }
            return got;
        };
        m_broker->publish("tablo/" + id + "/figures/set", setPayload(Ten, "A"));
        QVERIFY(waitFor([&] { return outcomesOf("A") == QStringList{"sent-ok"}; }));
        if (!fault.isEmpty())
            QVERIFY(board.sim.control(fault));
        m_broker->publish("tablo/" + id + "/figures/set", setPayload({"22222"}, "B"));
        if (outcomes.size() == 2) {
            QVERIFY(board.sim.waitForReceived(killAt, 1, Wait));
            m_broker->publish("tablo/" + id + "/figures/set", setPayload({"33333"}, "C"));
            QTest::qWait(500);   // C is at the bridge, waiting behind B
        } else if (!killAt.isEmpty()) {
            QVERIFY(waitFor([&] {   // the read-back goes out, unanswered
                const QByteArray got = board.sim.received();
                return got.contains(killAt) && got.mid(got.lastIndexOf(killAt)).contains("READ=");
            }));
        } else {
            QVERIFY(waitFor([&] { return !outcomesOf("B").isEmpty(); }));
        }
        if (!fault.isEmpty())
            QVERIFY(board.sim.control(fault.section(' ', 0, 0) + " 0"));
        if (fault.startsWith("bad-checksum"))
            QTest::qWait(2500);   // a verify or two find B on the board: nothing is sent
        const qint64 pid = board.bridge.processId();
        board.bridge.kill();
        QVERIFY(board.bridge.waitForFinished(Wait));
        dropLockOf(pid);
        const int sendsBefore = board.sim.receivedCount("SEND=");
        board.start(*m_broker);
        const QString newest = outcomes.size() == 2 ? "C" : "B";
        QVERIFY2(waitFor([&] { return !outcomesOf(newest).isEmpty(); }), board.out);
        QTest::qWait(2500);   // a verify follows: nothing more is sent or answered
        QCOMPARE(outcomesOf("A"), QStringList{"sent-ok"});
        QCOMPARE(outcomesOf("B"), outcomes.mid(0, 1));
        if (outcomes.size() == 2)
            QCOMPARE(outcomesOf("C"), outcomes.mid(1));
        QCOMPARE(board.sim.receivedCount("SEND=") - sendsBefore, sendsAfter);
        QVERIFY(!board.sim.received().mid(board.sim.received().lastIndexOf("SEND=22222,")).contains(sendLine(Ten)));
        QVERIFY(board.sim.received().mid(board.sim.received().lastIndexOf("SEND=")).contains("READ="));
        const QByteArray last = board.sim.received().mid(board.sim.received().lastIndexOf("SEND="));
        QVERIFY2(last.startsWith(outcomes.size() == 2 ? "SEND=33333," : "SEND=22222,"), last);
    }

    // A result made while the broker is away is kept across a stop, and given when it is back.
    void resultKeptAcrossStop()
    {
        Broker broker({"e1"});
        Board board(broker, "e1", {"--pace", "--baud", "1200"});
        QVERIFY(board.connected());
        broker.publish("tablo/e1/figures/set", setPayload(Ten, "away"));
        QVERIFY(board.sim.waitForReceived("SEND=", 1, Wait));
        broker.stop();   // the upload goes on and is answered while the broker is away
        QVERIFY(waitFor([&] { return board.out.contains("sent-ok ["); }));
        board.stop();
        QCOMPARE(board.bridge.exitCode(), 0);
        broker.start();
        Feed feed(broker);
        board.start(broker);
        QVERIFY(waitFor([&] { return !feed.results("e1").isEmpty(); }));
        QCOMPARE(feed.results("e1")[0]["id"].toString(), "away");
        QCOMPARE(feed.results("e1")[0]["outcome"].toString(), "sent-ok");
        QCOMPARE(board.sim.receivedCount("SEND="), 1);
    }

    // A one-way board (Replys=1) is never read: its set is "sent-unverified". --verify-every
    // reads the board on its own, and one found showing other figures gets the set again.
    void linkOutcomes_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("settings");   // more of the bridge's settings file
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("outcomes");  // of the set, then after the board changed
        QTest::newRow("one-way") << "c2" << QByteArray("[Tablo]\r\nReplys=1\r\n") << QStringList() << QStringList{"sent-unverified"};
        QTest::newRow("verify every") << "c3" << QByteArray() << QStringList{"--verify-every", "1s"} << QStringList{"sent-ok", "restored"};
    }
    void linkOutcomes()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, options);
        QFETCH(QStringList, outcomes);
        Board board(*m_broker, id, {}, {}, {}, options, settings);
        QVERIFY(board.connected());
        m_broker->publish("tablo/" + id + "/figures/set", setPayload(Ten, "t"));
        QVERIFY(waitFor([&] { return m_feed->results(id).size() == 1; }));
        QVERIFY(board.sim.control("field 1=77777"));   // changed behind the bridge's back
        QVERIFY(waitFor([&] { return m_feed->results(id).size() == outcomes.size(); }));
        QTest::qWait(2500);   // nothing more follows
        QStringList got;
        for (const QJsonObject &r : m_feed->results(id))
            got << r["outcome"].toString();
        QCOMPARE(got, outcomes);
        QCOMPARE(board.sim.receivedCount(sendLine(Ten)), outcomes.size());
        if (outcomes.size() == 1)   // one-way: the board is never read
            QCOMPARE(board.sim.received(), sendLine(Ten));
    }

    // Set-up errors end the bridge with exit code 3 and say why; a failed TLS handshake is told
    // with OpenSSL's reason and tried again.
    void setUpErrors_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("twice");   // two bridges with the id
        QTest::addColumn<bool>("handshake");   // a TLS broker, whose certificate OTHER-CA did not sign
        QTest::addColumn<QString>("said");
        QTest::newRow("no CA file") << "a4" << QStringList{"--tls-ca", "/nonexistent/ca.pem"} << false << false << "cannot be read";
        QTest::newRow("encrypted key") << "a4" << QStringList{"--tls-ca", "PEM", "--tls-cert", "PEM", "--tls-key", "KEY"} << false
                                       << false << "is encrypted";
        QTest::newRow("one id twice") << "a4" << QStringList() << true << false << "another bridge uses id a4";
        QTest::newRow("wrong CA") << "a4" << QStringList{"--tls-ca", "OTHER-CA"} << false << true << "certificate verify failed";
    }
    void setUpErrors()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, options);
        QFETCH(bool, twice);
        QFETCH(bool, handshake);
        QFETCH(QString, said);
        QTemporaryDir tls;
        options.replaceInStrings("PEM", file(tls, "c.pem", "-----BEGIN CERTIFICATE-----\nAA==\n-----END CERTIFICATE-----\n"));
        options.replaceInStrings("KEY", file(tls, "k.pem", "-----BEGIN ENCRYPTED PRIVATE KEY-----\nAA==\n-----END ENCRYPTED PRIVATE KEY-----\n"));
        std::unique_ptr<Broker> tlsBroker(handshake ? new Broker({id}, true) : nullptr);
        if (tlsBroker)
            options.replaceInStrings("OTHER-CA", tlsBroker->dir.filePath("other-ca.pem"));
        Board first(handshake ? *tlsBroker : *m_broker, id, {}, {}, {}, options);
        std::unique_ptr<Board> second(twice ? new Board(*m_broker, id) : nullptr);
        QVERIFY2(waitFor([&] { return first.err.contains(said.toUtf8()) || (second && second->err.contains(said.toUtf8())); }),
                 first.err + first.out + (second ? second->err + second->out : QByteArray()));
        Board &told = first.err.contains(said.toUtf8()) ? first : *second;
        if (!handshake) {
            QVERIFY(waitFor([&] { return told.bridge.state() == QProcess::NotRunning; }));
            QCOMPARE(told.bridge.exitCode(), 3);
        } else {
            QVERIFY(waitFor([&] { return told.err.count(said.toUtf8()) >= 2; }));   // tried again, told again
            QCOMPARE(told.bridge.state(), QProcess::Running);
        }
        if (second)   // the other one goes on
            QVERIFY((&told == &first ? *second : first).bridge.state() == QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestMqtt)
#include "tst_mqtt.moc"
