// Base classes of the form layer: objects, components and string lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TObject {
public:
    virtual ~TObject() = default;
};

// The handler type of a click: the control that was clicked is passed as Sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A named object owned by another component; an owner deletes what it owns.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner, std::string name = {});
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const std::string& Name() const { return name_; }
    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    TComponent* FindComponent(const std::string& name) const;

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
};

// An ordered list of text lines. Whoever shows the list subscribes to its changes.
class TStrings {
public:
    enum class Change { Added, Reset };
    using Listener = std::function<void(Change, const std::string& addedLine)>;

    explicit TStrings(std::vector<std::string> initial = {}) : lines_(std::move(initial)) {}

    void Add(const std::string& line);
    void Clear();
    // Replaces all lines at once, as when the user edits the text.
    void Assign(std::vector<std::string> lines);

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string& operator[](int index) const { return lines_.at(static_cast<size_t>(index)); }
    const std::vector<std::string>& Lines() const { return lines_; }

    void SetListener(Listener listener) { listener_ = std::move(listener); }

private:
    void Notify(Change change, const std::string& line) const;

    std::vector<std::string> lines_;
    Listener listener_;
};

}  // namespace vcl
