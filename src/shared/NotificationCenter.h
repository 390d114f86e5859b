#pragma once

#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace markora {

struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// Process-wide broadcast of state changes by exact name. Delivery is synchronous, on the
// posting thread, in registration order. Observers added while a notification is being
// delivered do not receive it; observers removed meanwhile no longer do.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    class Token {
    public:
        Token() = default;
        bool isValid() const { return m_id != 0; }
        bool operator==(const Token&) const = default;

    private:
        friend class NotificationCenter;
        explicit Token(std::uint64_t id)
            : m_id(id) {}
        std::uint64_t m_id = 0;
    };

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // `object` filters by sender; nullptr observes the name from any sender.
    Token addObserver(const QString& name, const void* object, Handler handler);
    void removeObserver(Token token);

    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

    std::size_t observerCount() const { return m_observers.size(); }

private:
    struct Observer {
        std::uint64_t id;
        QString name;
        const void* object;
        std::shared_ptr<Handler> handler;
    };

    std::vector<Observer> m_observers;
    std::uint64_t m_nextId = 1;
};

// Removes its observer when destroyed: lets a short-lived object observe safely.
class ScopedObserver {
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter& center, const QString& name, const void* object,
                   NotificationCenter::Handler handler);
    ScopedObserver(ScopedObserver&& other) noexcept;
    ScopedObserver& operator=(ScopedObserver&& other) noexcept;
    ~ScopedObserver();

    void reset();

private:
    NotificationCenter* m_center = nullptr;
    NotificationCenter::Token m_token;
};

} // namespace markora
