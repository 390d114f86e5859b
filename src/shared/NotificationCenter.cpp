/*
 * Keeps a list of observers, each with a unique id, a name, an optional sender filter and a shared
 * handler, and delivers each posted notification to every observer whose name matches and whose
 * filter is null or the sender. ScopedObserver ties one registration to its own lifetime:
 * destruction or reset removes it, and a move hands it over and leaves the source empty. Delivery
 * looks each recipient up again by id, so handlers may add or remove observers mid-post.
 */
#include "shared/NotificationCenter.h"

#include <algorithm>

namespace markora {

NotificationCenter& NotificationCenter::defaultCenter() {
    // One center per process, built on the first call.
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const void* object,
                                                          Handler handler) {
    // Ids start at 1 and only grow, so the default Token's 0 never names an observer and a removed
    // id is not handed out again.
    const auto id = m_nextId++;
    m_observers.push_back({id, name, object, std::make_shared<Handler>(std::move(handler))});
    return Token(id);
}

void NotificationCenter::removeObserver(Token token) {
    // A token that is invalid or already removed matches nothing, so removing twice is harmless.
    std::erase_if(m_observers, [&](const Observer& o) { return o.id == token.m_id; });
}

void NotificationCenter::post(const QString& name, const void* object,
                              const QVariantMap& userInfo) {
    const Notification notification{name, object, userInfo};
    // Snapshot ids first: handlers may add or remove observers while we deliver.
    std::vector<std::uint64_t> recipients;
    // A null filter takes any sender; a non-null one takes only that exact pointer.
    for (const auto& o : m_observers) {
        if (o.name == name && (o.object == nullptr || o.object == object))
            recipients.push_back(o.id);
    }
    for (const auto id : recipients) {
        // Looked up again because an earlier handler may have erased entries or made the vector
        // reallocate; a recipient removed meanwhile is skipped.
        const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                     [id](const Observer& o) { return o.id == id; });
        if (it == m_observers.end())
            continue;
        const auto handler = it->handler; // keeps the callable alive if it removes itself
        (*handler)(notification);
    }
}

ScopedObserver::ScopedObserver(NotificationCenter& center, const QString& name, const void* object,
                               NotificationCenter::Handler handler)
    : m_center(&center)
    , m_token(center.addObserver(name, object, std::move(handler))) {}

ScopedObserver::ScopedObserver(ScopedObserver&& other) noexcept
    : m_center(std::exchange(other.m_center, nullptr))
    , m_token(std::exchange(other.m_token, {})) {}

ScopedObserver& ScopedObserver::operator=(ScopedObserver&& other) noexcept {
    if (this != &other) {
        // The registration this object already holds is dropped first; otherwise assigning over a
        // live observer would leave it registered with nobody to remove it.
        reset();
        m_center = std::exchange(other.m_center, nullptr);
        m_token = std::exchange(other.m_token, {});
    }
    return *this;
}

ScopedObserver::~ScopedObserver() {
    reset();
}

void ScopedObserver::reset() {
    // A default-constructed or moved-from object has no center and an invalid token, so reset does
    // nothing for it and may run any number of times.
    if (m_center && m_token.isValid())
        m_center->removeObserver(m_token);
    m_center = nullptr;
    m_token = {};
}

} // namespace markora
