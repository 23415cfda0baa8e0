#include "simcontrol.h"
#include "simnode.h"
#include "simoptions.h"
#include "simregistry.h"
#include "simulator.h"

#ifndef Q_OS_WIN
#include "platform/quitonsignal.h"
#endif

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Qt's own event dispatcher: GLib's finds a socket notifier to remove by walking all of
    // them, and the simulator has one per node, thousands, and one more per connection.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nmos-node-sim"));

    SimOptions options;
    QString message;
    QTextStream out(stdout);
    QTextStream err(stderr);
    switch (SimOptions::parse(QCoreApplication::arguments(), &options, &message)) {
    case SimOptions::Outcome::ShowHelp:
        out << message;
        return 0;
    case SimOptions::Outcome::Error:
        err << message << "\nTry --help.\n";
        return 2;
    case SimOptions::Outcome::Run:
        break;
    }

    Simulator simulator(options);
    if (!simulator.start(&message)) {
        err << message << '\n';
        return 1;
    }
    for (const SimNode *node : simulator.nodes())
        out << "Node \"" << node->config().label << "\" at " << node->address() << Qt::endl;

    SimRegistry registry(options.registry, options.listenAddress);
    if (options.registry.enabled) {
        for (SimNode *node : simulator.nodes())
            registry.addNode(node);
        if (!registry.start(options.announce, &message)) {
            err << message << '\n';
            return 1;
        }
        out << "Registry at " << registry.baseUrl() << Qt::endl;
    }

    QObject::connect(&simulator, &Simulator::nodeAdded, &registry, [&](SimNode *node) {
        if (options.registry.enabled)
            registry.addNode(node);
        out << "Node \"" << node->config().label << "\" at " << node->address() << Qt::endl;
    });
    SimControl control(simulator);
    if (options.controlPort >= 0) {
        if (!control.listen(static_cast<quint16>(options.controlPort), &message)) {
            err << message << '\n';
            return 1;
        }
        out << "Control at " << control.baseUrl() << Qt::endl;
    }

#ifndef Q_OS_WIN
    // SIGTERM and Ctrl+C quit through the event loop, so that the nodes say goodbye.
    QuitOnSignal quitOnSignal;
#endif
    return app.exec();
}
