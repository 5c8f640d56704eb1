#pragma once

#include "TestHttpServer.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// The free translators for tests, as handlers on a TestHttpServer: Google's
// "/translate_a/single", MyMemory's "/get", the Edge token service's
// "/translate/auth" and the Microsoft translator's "/translate". Texts found in
// the table get their translation; any other text comes back tagged with the
// engine ("G:", "M:", "B:") so a test sees who answered. Each service can be
// made to fail, and every request is counted and kept.
class FakeTranslator
{
public:
    enum Service { Google, MyMemory, Token, Bing };

    explicit FakeTranslator(TestHttpServer& server);
    FakeTranslator(const FakeTranslator&) = delete;
    FakeTranslator& operator=(const FakeTranslator&) = delete;

    // Points the four translator endpoints of the launcher at the server.
    void pointEndpoints();

    void setTranslation(const QString& text, const QString& translation);
    // Answers the service with this status (0: answer normally).
    void setFailure(Service service, int status);
    // Answers the service with this body and status 200 instead (empty: normal answers).
    void setRawReply(Service service, const QByteArray& body);
    // The token service answers with an HTML page.
    void setHtmlToken(bool on);
    // MyMemory answers with its daily-quota notice in place of a translation.
    void setMyMemoryNotice(bool on);
    // Every answer mangles format placeholders the way real free translators do:
    // "%s" → "% s", "%d" → "％d", "%1$s" → "% 1 $ s".
    void setMangling(bool on);
    // Every answer waits this long before its body.
    void setDelayMs(int ms);
    // Normal answers, empty records, token numbers from 1 again.
    void reset();

    int calls(Service service) const;
    // The requests of one service, oldest first.
    QList<TestHttpServer::Request> requests(Service service) const;
    // The texts one service was asked to translate (decoded), oldest first.
    QStringList texts(Service service) const;
    // Service names in the order they were asked: "google", "mymemory", "token", "bing".
    QStringList callOrder() const;
    // The token the token service handed out last ("tok-<n>").
    QString lastToken() const;

    static const char* serviceName(Service service);

private:
    TestHttpServer::Route answer(Service service, const TestHttpServer::Request& request);
    QString translationOf(const QString& text, const QString& tag) const;

    TestHttpServer& m_server;
    mutable QMutex m_mutex;
    QHash<QString, QString> m_table;
    int m_failure[4] = {0, 0, 0, 0};
    QByteArray m_raw[4];
    bool m_htmlToken = false;
    bool m_notice = false;
    bool m_mangling = false;
    int m_delayMs = 0;
    int m_tokensIssued = 0;
    QList<TestHttpServer::Request> m_requests[4];
    QStringList m_texts[4];
    QStringList m_order;
};
