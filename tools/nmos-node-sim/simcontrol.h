#pragma once

#include "httpserver.h"

#include <QObject>
#include <QString>

class Simulator;

// Changes to the simulated plant while it runs, for benchmarks and demonstrations that
// watch a client follow them: "POST /nodes" adds a node and answers 201 with its
// {"label", "address"}. On loopback only, whatever address the nodes listen on.
class SimControl : public QObject
{
    Q_OBJECT

public:
    explicit SimControl(Simulator &simulator, QObject *parent = nullptr);

    // False with the reason when it cannot listen.
    bool listen(quint16 port, QString *errorText);
    // "http://host:port"
    QString baseUrl() const;

private:
    HttpResponse answer(const HttpRequest &request);

    Simulator &simulator;
    HttpServer server;
};
