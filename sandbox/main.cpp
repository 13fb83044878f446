// verdo-sandbox: the service's servers on one loopback port, for running and testing the client.

#include "sandboxserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// An absent option without a default reads as an empty string, which is no number, so it gives the
// fallback just as "abc" does.
int intOption(const QCommandLineParser &parser, const QString &name, int fallback)
{
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("verdo-sandbox");
    // Switches on the info messages of this logging category.
    QLoggingCategory::setFilterRules("verdo.sandbox.info=true");

    QCommandLineParser parser;
    parser.setApplicationDescription("Plays the accounting service's servers on 127.0.0.1.");
    parser.addHelpOption();
    parser.addOptions({
        {"port", "Port to listen on (0: any free port).", "N", "0"},
        {"write-endpoints", "Write Account.json, Acc.json and Site.json into DIR.", "DIR"},
        {"tls", "Serve HTTPS with a self-signed certificate."},
        {"token-lifetime", "expires_in of token replies in seconds, or \"omit\".", "N"},
        {"reply-delay", "Delay every reply by MS milliseconds.", "MS", "0"},
        {"menu-size", "Number of top-level menu entries.", "N"},
    });
    // Exits by itself after --help or an unknown option, so the code below sees known options
    // only.
    parser.process(app);

    SandboxOptions options;
    options.tls = parser.isSet("tls");
    options.replyDelayMs = intOption(parser, "reply-delay", 0);
    // The struct's own default is the fallback, so it stays in force when the option is absent.
    options.menuSize = intOption(parser, "menu-size", options.menuSize);
    if (parser.isSet("token-lifetime")) {
        // "omit" empties the optional, which differs from 0 seconds. Text that is no number keeps
        // the default, which must be present here because it is dereferenced.
        if (parser.value("token-lifetime") == "omit")
            options.tokenLifetime.reset();
        else
            options.tokenLifetime = intOption(parser, "token-lifetime", *options.tokenLifetime);
    }

    SandboxServer server(options);
    if (!server.listen(quint16(intOption(parser, "port", 0)))) {
        std::fprintf(stderr, "sandbox: cannot listen on 127.0.0.1\n");
        return 1;
    }
    if (parser.isSet("write-endpoints") && !server.writeEndpoints(parser.value("write-endpoints"))) {
        std::fprintf(stderr, "sandbox: cannot write the endpoint tables\n");
        return 1;
    }
    // Printed only after listening has succeeded, so a reader of this line can connect at once.
    // The flush matters when the output is a pipe: it is buffered, and the line could otherwise
    // wait there while the event loop runs.
    std::printf("sandbox listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
