#include "vcl/Classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* owner, std::string name)
    : owner_(owner), name_(std::move(name)) {
    if (owner_ != nullptr) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    // Children are deleted last-created first; each removes itself from this list.
    while (!components_.empty()) delete components_.back();
    if (owner_ != nullptr) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
    for (TComponent* c : components_)
        if (c->Name() == name) return c;
    return nullptr;
}

void TStrings::Add(const std::string& line) {
    lines_.push_back(line);
    Notify(Change::Added, lines_.back());
}

void TStrings::Clear() {
    lines_.clear();
    Notify(Change::Reset, {});
}

void TStrings::Assign(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    Notify(Change::Reset, {});
}

void TStrings::Notify(Change change, const std::string& line) const {
    if (listener_) listener_(change, line);
}

}  // namespace vcl
