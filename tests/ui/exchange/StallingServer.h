#pragma once
// A server on 127.0.0.1 that answers every file information request with a
// 5000-byte file and then stalls every download after its first 100 bytes,
// holding the line open without a byte until the client goes: a dead line in
// the middle of a transfer. Stalled() tells when a download has stalled.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class TStallingServer {
public:
    TStallingServer() {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 16);
        socklen_t size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        accepter_ = std::thread([this] { Accept(); });
    }
    ~TStallingServer() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        accepter_.join();
        for (std::thread& t : handlers_) t.join();
    }
    TStallingServer(const TStallingServer&) = delete;
    TStallingServer& operator=(const TStallingServer&) = delete;

    int Port() const { return port_; }
    bool Stalled() const { return stalled_; }
    // Set when the client closed a stalled line.
    bool Dropped() const { return dropped_; }

private:
    void Accept() {
        for (;;) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            handlers_.emplace_back([this, connection] { Serve(connection); });
        }
    }
    void Send(int connection, const std::string& bytes) {
        (void)send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    void Serve(int connection) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
        }
        if (request.find("sect=2") != std::string::npos) {
            const std::string body = "5000;05.03.2006 17:45:10";
            Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body);
        } else if (request.find("sect=1") != std::string::npos) {
            Send(connection, "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
                                 std::string(100, 'x'));
            stalled_ = true;
            // Nothing more until the client gives up or the server stops.
            timeval wait{0, 100000};
            setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            while (!stop_) {
                const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
                if (got == 0) {
                    dropped_ = true;
                    break;
                }
            }
        } else {
            Send(connection, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        }
        close(connection);
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<bool> dropped_{false};
    std::thread accepter_;
    std::vector<std::thread> handlers_;
};
