// The slide that brings a full-screen modal page in and takes it away: the
// presented view moves in (or out) along one of four directions while the
// presenting view moves one screen to the right and back. One object serves
// both steps; its owner sets `type` and `direction` before each.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>

// What one transition step works on. `completeTransition` is called once.
struct TransitionContext {
    ui::View* containerView = nullptr;
    std::shared_ptr<ui::ViewController> fromViewController;
    std::shared_ptr<ui::ViewController> toViewController;
    std::function<void(bool)> completeTransition;
};

class Animator {
public:
    enum Type : unsigned { Presentation = 0, Dismissal = 1 };
    enum Direction : unsigned { Down = 0, Right = 1, Left = 2, Up = 3 };
    static constexpr double kDuration = 0.3;
    // The cover's black at 85 %.
    static constexpr double kCoverAlpha = 0.85;

    unsigned type() const { return m_type; }
    void setType(unsigned type) { m_type = type; }
    unsigned direction() const { return m_direction; }
    void setDirection(unsigned direction) { m_direction = direction; }
    ui::Size targetSize() const { return m_targetSize; }
    void setTargetSize(ui::Size size) { m_targetSize = size; }
    ui::Size targetSizeInset() const { return m_targetSizeInset; }
    void setTargetSizeInset(ui::Size inset) { m_targetSizeInset = inset; }
    ui::Point targetPosition() const { return m_targetPosition; }
    void setTargetPosition(ui::Point position) { m_targetPosition = position; }
    std::shared_ptr<ui::View> coverView() const { return m_coverView; }
    std::shared_ptr<ui::ViewController> modalViewController() const { return m_modalViewController.lock(); }
    // Kept for the owner; no step of the transition calls it.
    const std::function<void()>& closeHandler() const { return m_closeHandler; }
    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }

    double transitionDuration(const TransitionContext&) const { return kDuration; }
    void animateTransition(const TransitionContext& context);

    // Where the presented view ends, in a container of `container` size.
    ui::Rect targetFrame(ui::Size container) const;

private:
    void present(const TransitionContext& context);
    void dismiss(const TransitionContext& context);

    unsigned m_type = Presentation;
    unsigned m_direction = Down;
    ui::Size m_targetSize { 0, 0 };
    ui::Size m_targetSizeInset { 0, 0 };
    ui::Point m_targetPosition { -1, -1 };
    std::shared_ptr<ui::View> m_coverView;
    std::weak_ptr<ui::ViewController> m_modalViewController;
    std::function<void()> m_closeHandler;
};
