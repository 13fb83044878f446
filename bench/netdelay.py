#!/usr/bin/env python3
"""A TCP relay on 127.0.0.1 in front of a loopback server that plays a network path of a given round-trip time:
every chunk waits half the round trip in each direction, in order, and what a new connection sends in its first
round trip waits until that round trip is over, as the TCP handshake would hold it. The round trip in
milliseconds is read from RTT_FILE for each new connection, so the bench changes it between runs.
Prints "listening on PORT" once it accepts. Part of bench/run; not a test."""

import argparse
import asyncio
import sys


def read_rtt(path):
    try:
        with open(path, encoding="ascii") as file:
            return max(0.0, float(file.read().strip() or 0)) / 1000
    except (OSError, ValueError):
        return 0.0


async def relay(reader, writer, due_for):
    """Copies reader to writer, each chunk (and the end) written at due_for(time it arrived)."""
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if not data:
                if writer.can_write_eof():
                    writer.write_eof()
                return
            writer.write(data)
            await writer.drain()

    delivery = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(65536)
            queue.put_nowait((due_for(loop.time()), data))
            if not data:
                break
        await delivery
    except (ConnectionError, OSError):
        delivery.cancel()
        raise


async def serve(client_reader, client_writer, upstream, rtt_file):
    loop = asyncio.get_running_loop()
    rtt = read_rtt(rtt_file)
    accepted = loop.time()
    try:
        server_reader, server_writer = await asyncio.open_connection(*upstream)
    except OSError:
        client_writer.close()
        return
    handshake_done = accepted + rtt
    outbound = relay(client_reader, server_writer, lambda now: max(now, handshake_done) + rtt / 2)
    inbound = relay(server_reader, client_writer, lambda now: now + rtt / 2)
    try:
        await asyncio.gather(outbound, inbound)
    except (ConnectionError, OSError):
        pass
    finally:
        for writer in (client_writer, server_writer):
            writer.close()


async def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="port to listen on, 127.0.0.1 (0: any free port)")
    parser.add_argument("--upstream-port", type=int, required=True, help="the server's port on 127.0.0.1")
    parser.add_argument("--rtt-file", required=True, help="file holding the round-trip time in ms")
    args = parser.parse_args()
    upstream = ("127.0.0.1", args.upstream_port)
    server = await asyncio.start_server(lambda r, w: serve(r, w, upstream, args.rtt_file), "127.0.0.1", args.port)
    print("listening on", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(130)
