/*
 * Exercises the display tree through its handles: mapping and hitting points through nested
 * groups, order among children, text layout, named properties and the state of handles after
 * removal. Each test builds a small tree under a layer of a headless platform's stage. A handle
 * refers to a node and copies share it, so removing a group makes the handles to its contents
 * invalid too. Shapes are placed by their centre unless an anchor is set, and the expected numbers
 * rest on that.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.h"

namespace tarvenon::platform {
namespace {

using testing::Headless;

TEST(Display, HitTestingThroughRotatedAndScaledGroups) {
    Headless h;
    auto outer = h.p.display.newGroup(h.p.stage.sceneLayer());
    outer.setPosition(100, 100);
    outer.setRotation(90);
    auto inner = h.p.display.newGroup(outer);
    inner.setScale(2, 2);
    inner.setPosition(10, 0);
    // A 10 x 4 rect at (5, 0) in inner: 20 x 8 after scaling, rotated to 8 wide and 20 tall.
    auto r = h.p.display.newRect(inner, 5, 0, 10, 4);

    // The centre (5, 0) doubles to (10, 0), moves by inner's position to (20, 0), turns by 90
    // degrees to (0, 20) and lands at (100, 120).
    Point c = r.localToContent(0, 0);
    EXPECT_NEAR(c.x, 100, 1e-9);
    EXPECT_NEAR(c.y, 120, 1e-9);
    // A point and whether the rect covers it. (105, 120) would hit if the rotation were ignored
    // and (96.5, 111) would miss, so both catch a lost rotation.
    struct Case {
        double x, y;
        bool hit;
    } cases[] = {
        {100, 120, true},  {103.5, 129.5, true}, {100, 131, false},
        {105, 120, false}, {96.5, 111, true},    {110, 120, false},
    };
    for (auto& k : cases) {
        EXPECT_EQ(h.p.stage.hits(r, k.x, k.y), k.hit) << k.x << "," << k.y;
        // The search over the whole stage has to agree with the direct question about one object.
        auto hits = h.p.stage.hitTest(k.x, k.y);
        bool found = !hits.empty() && hits.front() == r;
        EXPECT_EQ(found, k.hit) << k.x << "," << k.y;
    }
    // The inverse goes back step by step: (103.5, 129.5) is (3.5, 29.5) from outer, (29.5, -3.5)
    // unrotated, (9.75, -1.75) in inner and (4.75, -1.75) from the rect's centre.
    Point back = r.contentToLocal(103.5, 129.5);
    EXPECT_LE(std::abs(back.x), 5);  // inside the rect's local box
    EXPECT_LE(std::abs(back.y), 2);
    EXPECT_NEAR(r.localToContent(back.x, back.y).x, 103.5, 1e-9);
    EXPECT_NEAR(r.localToContent(back.x, back.y).y, 129.5, 1e-9);

    Bounds b = r.contentBounds();
    EXPECT_NEAR(b.xMin, 96, 1e-9);
    EXPECT_NEAR(b.xMax, 104, 1e-9);
    EXPECT_NEAR(b.yMin, 110, 1e-9);
    EXPECT_NEAR(b.yMax, 130, 1e-9);
}

TEST(Display, HitsFollowShapesVisibilityAndClipping) {
    Headless h;
    auto layer = h.p.stage.sceneLayer();
    auto circle = h.p.display.newCircle(layer, 50, 50, 10);
    // (57, 57) is about 9.9 from the centre and (59, 59) about 12.7, against a radius of 10.
    EXPECT_TRUE(h.p.stage.hits(circle, 57, 57));
    EXPECT_FALSE(h.p.stage.hits(circle, 59, 59));  // inside the box, outside the circle

    auto tri = h.p.display.newPolygon(layer, 200, 200, {0, 0, 20, 0, 0, 20});
    // Both points are within the triangle's 20 by 20 box, but the second lies beyond the slanted
    // side, so the outline decides.
    EXPECT_TRUE(h.p.stage.hits(tri, 195, 195));
    EXPECT_FALSE(h.p.stage.hits(tri, 205, 205));

    auto faint = h.p.display.newRect(layer, 0, 0, 10, 10);
    faint.setAlpha(0.05);
    // Any alpha above zero can be hit, however faint. At zero the object is passed over unless it
    // was marked as hit-testable.
    EXPECT_TRUE(h.p.stage.hits(faint, 0, 0));
    faint.setAlpha(0);
    EXPECT_FALSE(h.p.stage.hits(faint, 0, 0));
    faint.setHitTestable(true);
    EXPECT_TRUE(h.p.stage.hits(faint, 0, 0));

    auto g = h.p.display.newGroup(layer);
    auto inG = h.p.display.newRect(g, 300, 300, 10, 10);
    g.setVisible(false);
    // The child's own flag is untouched; hiding its group is enough.
    EXPECT_FALSE(h.p.stage.hits(inG, 300, 300));

    auto box = h.p.display.newContainer(layer, 20, 20);
    box.setPosition(100, 300);
    auto big = h.p.display.newRect(box, 0, 0, 100, 100);
    // The container covers 90 to 110 across and the rect 50 to 150, so x = 130 is on the rect but
    // outside the clip.
    EXPECT_TRUE(h.p.stage.hits(big, 105, 305));
    EXPECT_FALSE(h.p.stage.hits(big, 130, 300));  // clipped away

    auto anchored = h.p.display.newRect(layer, 400, 400, 10, 10);
    anchored.setAnchor(0, 0);
    // With the anchor at the top left the rect covers 400 to 410. Around its centre it would cover
    // 395 to 405, and both answers would be the other way round.
    EXPECT_TRUE(h.p.stage.hits(anchored, 409, 409));
    EXPECT_FALSE(h.p.stage.hits(anchored, 399, 401));
}

TEST(Display, RemovedHandlesAreInert) {
    Headless h;
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    auto r = h.p.display.newRect(g, 1, 2, 3, 4);
    bool finalized = false;
    // The listener must also run when the object goes away with its parent and not by its own
    // removeSelf().
    r.setFinalizeListener([&] { finalized = true; });
    DisplayObject copy = r;
    g.removeSelf();
    EXPECT_TRUE(finalized);
    EXPECT_FALSE(copy.isValid());
    EXPECT_FALSE(r.isValid());
    // Every call is a no-op with a neutral answer.
    r.setX(5);
    r.setFillColor(1, 0, 0);
    r.setProperty("alpha", 0.5);
    r.removeSelf();
    r.toFront();
    r.insert(h.p.display.newRect(h.p.stage.sceneLayer(), 0, 0, 1, 1));
    EXPECT_EQ(r.x(), 0);
    EXPECT_EQ(r.width(), 0);
    EXPECT_EQ(r.numChildren(), 0);
    EXPECT_FALSE(r.parent().isValid());
    // Creating under a removed parent creates nothing.
    EXPECT_FALSE(h.p.display.newRect(g, 0, 0, 1, 1).isValid());
    // Layers cannot be removed.
    h.p.stage.sceneLayer().removeSelf();
    EXPECT_TRUE(h.p.stage.sceneLayer().isValid());
}

TEST(Display, AlphaMultipliesDownAndTransformsComposeForRenderers) {
    Headless h;
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    g.setAlpha(0.5);
    g.setPosition(10, 20);
    g.setRotation(30);
    g.setScale(2, 3);
    auto r = h.p.display.newRect(g, 5, 6, 4, 4);
    r.setAlpha(0.5);
    r.setRotation(-45);
    // The group's 0.5 times the rect's own 0.5.
    EXPECT_DOUBLE_EQ(r.contentAlpha(), 0.25);
    EXPECT_TRUE(r.isShownOnStage());
    g.setVisible(false);
    EXPECT_FALSE(r.isShownOnStage());
    // What a renderer composes gives the same point as localToContent.
    Affine m = localTransform(*g.node()) * localTransform(*r.node());
    // In the product the parent stands on the left, so the rect's own transform applies first.
    // Rotations together with unequal scales make the order matter: swapped factors would give
    // another point.
    Point viaAffine = m.apply({1, 2});
    Point direct = r.localToContent(1, 2);
    EXPECT_NEAR(viaAffine.x, direct.x, 1e-9);
    EXPECT_NEAR(viaAffine.y, direct.y, 1e-9);
}

TEST(Display, OrderingInsertAndReparent) {
    Headless h;
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    auto a = h.p.display.newRect(g, 0, 0, 1, 1);
    auto b = h.p.display.newRect(g, 0, 0, 1, 1);
    auto c = h.p.display.newRect(g, 0, 0, 1, 1);
    // Children count from 0 at the back. The order goes from a, b, c to b, c, a, then with
    // toBack() to a, b, c again.
    a.toFront();
    EXPECT_EQ(g.child(2), a);
    a.toBack();
    EXPECT_EQ(g.child(0), a);
    // c is already a child here, so the insert moves it and the order becomes a, c, b.
    g.insert(1, c);
    EXPECT_EQ(g.child(1), c);
    EXPECT_EQ(g.child(2), b);
    auto other = h.p.display.newGroup(h.p.stage.aboveLayer());
    // An object has one parent, so inserting b elsewhere takes it out of g.
    other.insert(b);
    EXPECT_EQ(b.parent(), other);
    EXPECT_EQ(g.numChildren(), 2);
    // A group cannot go into its own subtree.
    auto sub = h.p.display.newGroup(g);
    // Accepting this would make a loop in the tree; the call is refused and g stays where it was.
    sub.insert(g);
    EXPECT_EQ(g.parent(), h.p.stage.sceneLayer());
}

TEST(Display, TextWrapsAndMeasuresWithTheBackendMetric) {
    Headless h;
    // 10 pt: 6 units a character, 12 a line.
    auto t = h.p.display.newText(h.p.stage.sceneLayer(),
                                 {"one two three four", 0, 0, 55, 0, {}, 10, TextAlign::left});
    // 55 units hold nine characters. "one two" takes 42, while "one two three" would take 78 and
    // "three four" 60, so each of those breaks. The width stays the given 55 and the height is
    // three lines of 12.
    EXPECT_EQ(t.textLines(), (std::vector<std::string>{"one two", "three", "four"}));
    EXPECT_EQ(t.width(), 55);
    EXPECT_EQ(t.height(), 36);
    t.setText("a\nbb");
    EXPECT_EQ(t.textLines().size(), 2u);
    auto single = h.p.display.newText(h.p.stage.sceneLayer(), {"héllo", 0, 0, 0, 0, {}, 10});
    // Five characters of 6 units each: the accented letter counts once, although it takes two
    // bytes in UTF-8.
    EXPECT_EQ(single.width(), 30);
    EXPECT_EQ(h.p.display.measureText("", 20, "abc"), 36);
}

TEST(Display, NamedPropertiesAndGroupSizes) {
    Headless h;
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    auto r = h.p.display.newRect(g, 0, 0, 10, 10);
    auto r2 = h.p.display.newRect(g, 30, 0, 10, 10);
    // The group spans its children's outer edges, from -5 to 35.
    EXPECT_EQ(g.width(), 40);
    EXPECT_EQ(g.height(), 10);
    (void)r2;
    for (const char* name :
         {"x", "y", "xScale", "yScale", "rotation", "alpha", "width", "height", "fill.r", "fill.a",
          "strokeWidth", "fill.effect.innerRadius", "anything"}) {
        // 0.25 is within the range of every name listed, so nothing is clamped. A name without a
        // field of its own, such as "anything", is kept and read back as well.
        r.setProperty(name, 0.25);
        EXPECT_FLOAT_EQ(r.property(name), 0.25) << name;
    }
    auto line = h.p.display.newLine(g, 0, 0, 10, 0);
    line.append(10, 10);
    // A line starts with two points and append() adds the third.
    EXPECT_EQ(line.points().size(), 3u);
    line.setStrokeWidth(4);
    EXPECT_EQ(line.property("strokeWidth"), 4);

    auto sheet = h.p.display.newImageSheet("images/switch.png", 100, 100, 2);
    auto img = h.p.display.newImageRect(g, sheet, 2, 50, 50);
    EXPECT_EQ(img.frame(), 2);
    // The sheet has two frames, counted from 1, so 7 is out of range and the image keeps the frame
    // it had.
    img.setFrame(7);
    EXPECT_EQ(img.frame(), 2);
    h.hb.setImageMissing("nothing.png");
    EXPECT_FALSE(h.p.display.newImage(g, "nothing.png").isValid());
}

// Each name reaches its own field (read back through the named getter too) and a write is
// held to that field's range.
TEST(Display, NamedPropertiesReachTheirFieldsInRange) {
    Headless h;
    auto g = h.p.display.newGroup(h.p.stage.sceneLayer());
    using Get = double (*)(const DisplayObject&);
    // The value written, the value expected after clamping, and the named getter for the same
    // field. The getter matters because a name tied to the wrong field would still read back
    // correctly under that name.
    struct Case {
        const char* name;
        double written, read;
        Get get;
    } cases[] = {
        {"anchorX", 0.25, 0.25, [](const DisplayObject& o) { return o.anchorX(); }},
        {"anchorY", 0.75, 0.75, [](const DisplayObject& o) { return o.anchorY(); }},
        {"alpha", 2, 1, [](const DisplayObject& o) { return o.alpha(); }},
        {"alpha", -1, 0, [](const DisplayObject& o) { return o.alpha(); }},
        {"cornerRadius", 3, 3, [](const DisplayObject& o) { return o.cornerRadius(); }},
        {"path.radius", -3, 0, [](const DisplayObject& o) { return o.cornerRadius(); }},
        {"strokeWidth", -2, 0, [](const DisplayObject& o) { return o.strokeWidth(); }},
        {"fill.g", 0.5, 0.5, [](const DisplayObject& o) { return double(o.fillColor().g); }},
        {"fill.b", 0.5, 0.5, [](const DisplayObject& o) { return double(o.fillColor().b); }},
        {"stroke.r", 0.5, 0.5, [](const DisplayObject& o) { return double(o.strokeColor().r); }},
        {"stroke.g", 0.5, 0.5, [](const DisplayObject& o) { return double(o.strokeColor().g); }},
        {"stroke.b", 0.5, 0.5, [](const DisplayObject& o) { return double(o.strokeColor().b); }},
        {"stroke.a", 0.5, 0.5, [](const DisplayObject& o) { return double(o.strokeColor().a); }},
    };
    for (const auto& c : cases) {
        // A new rect for each case, with corner radius 1, so a clamp to 0 shows as a change.
        auto r = h.p.display.newRoundedRect(g, 0, 0, 10, 10, 1);
        // Both paints start as opaque black, so a channel written as 0.5 differs from its start,
        // and a write that spills over into the other paint is noticed.
        r.setFillColor(Color{0, 0, 0, 1});
        r.setStrokeColor(Color{0, 0, 0, 1});
        Color fill = r.fillColor(), stroke = r.strokeColor();
        r.setProperty(c.name, c.written);
        EXPECT_FLOAT_EQ(r.property(c.name), c.read) << c.name;
        EXPECT_FLOAT_EQ(c.get(r), c.read) << c.name;
        // A colour channel leaves the other paint alone.
        if (std::string_view(c.name).starts_with("fill.")) {
            EXPECT_EQ(r.strokeColor(), stroke) << c.name;
        } else if (std::string_view(c.name).starts_with("stroke.")) {
            EXPECT_EQ(r.fillColor(), fill) << c.name;
        }
    }

    auto circle = h.p.display.newCircle(g, 0, 0, 5);
    circle.setProperty("radius", -1);
    EXPECT_EQ(circle.radius(), 0);
    circle.setProperty("width", 12);
    // A circle has just its radius to store: width 12 becomes radius 6, and the height follows
    // from that.
    EXPECT_EQ(circle.radius(), 6);
    EXPECT_EQ(circle.property("height"), 12);

    // The font size is a text's alone, and a new one lays the text out again.
    auto text = h.p.display.newText(g, {.text = "Hello", .fontSize = 10});
    double tall = text.height();
    text.setProperty("size", 20);
    EXPECT_EQ(text.fontSize(), 20);
    // Compared with the old height instead of a number, which shows that the new size caused a
    // fresh layout.
    EXPECT_GT(text.height(), tall);
    // A line measured in a text's own style is as wide as the text showing it.
    text.setFont("fonts/Roboto-Bold.ttf");
    EXPECT_EQ(text.font(), "fonts/Roboto-Bold.ttf");
    // No wrap width was given, so the text is as wide as its single line and the two measurements
    // can be equal.
    EXPECT_DOUBLE_EQ(h.p.display.measureText(text.font(), text.fontSize(), "Hello"), text.width());
    auto rect = h.p.display.newRect(g, 0, 0, 10, 10);
    rect.setProperty("fontSize", 20);
    // The write is ignored on a rect, which goes on answering 14 and not the 20 written.
    EXPECT_EQ(rect.property("fontSize"), 14);
}

}  // namespace
}  // namespace tarvenon::platform
