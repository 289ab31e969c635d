#include "platform/ui/TextField.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Driving.h"
#include "platform/host/GtkHost.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextView.h"
#include "tests/platform/ui/UiTest.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

using namespace ui;

namespace {

// A form's delegate: an 11-digit limit on the phone field, return moves on.
class Form : public TextFieldDelegate {
public:
    std::shared_ptr<TextField> phone;
    std::shared_ptr<TextField> password;
    std::vector<std::string> events;
    bool letGo = true;
    bool shouldChangeCharacters(TextField& field, TextRange range, const std::string& replacement) override
    {
        events.push_back("change " + std::to_string(range.location) + "+" + std::to_string(range.length) + " "
            + replacement);
        if (&field == phone.get())
            return field.text().size() - range.length + replacement.size() <= 11;
        return range.location < 16; // where the change starts, as the password pages do
    }
    void textFieldDidBeginEditing(TextField& field) override { events.push_back(name(field) + " began"); }
    void textFieldDidEndEditing(TextField& field) override { events.push_back(name(field) + " ended"); }
    bool textFieldShouldEndEditing(TextField&) override { return letGo; }
    bool textFieldShouldReturn(TextField& field) override
    {
        events.push_back(name(field) + " return");
        if (&field == phone.get())
            password->becomeFirstResponder();
        else
            field.resignFirstResponder();
        return true;
    }
    std::string name(TextField& f) { return &f == phone.get() ? "phone" : "password"; }
};

class TextFieldTest : public testsupport::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        auto window = host.keyWindow();
        window->setBackgroundColor(Color::white(1));
        form = std::make_shared<Form>();
        form->phone = TextField::make({ 20, 100, 335, 44 });
        form->phone->setKeyboardType(KeyboardType::NumberPad);
        form->phone->setPlaceholder("请输入您的手机号码");
        form->phone->setClearButtonMode(TextFieldViewMode::WhileEditing);
        form->phone->setDelegate(form);
        form->password = TextField::make({ 20, 160, 335, 44 });
        form->password->setSecureTextEntry(true);
        form->password->setReturnKeyType(ReturnKeyType::Done);
        form->password->setDelegate(form);
        window->addSubview(form->phone);
        window->addSubview(form->password);
    }
    host::HeadlessHost host;
    std::shared_ptr<Form> form;
};

TEST_F(TextFieldTest, numberPadWithAnElevenDigitVetoKeepsEleven)
{
    ASSERT_TRUE(host.tapText("请输入您的手机号码"));
    EXPECT_TRUE(form->phone->isFirstResponder());
    host::typeEachCharacter(host, "138001380009");
    EXPECT_EQ(form->phone->text(), "13800138000");
    EXPECT_EQ(form->events.back(), "change 11+0 9"); // the twelfth was asked and refused
    host.typeText("a-"); // no such keys on a number pad
    EXPECT_EQ(form->phone->text(), "13800138000");
    host.pressBackspace();
    EXPECT_EQ(form->phone->text(), "1380013800");
    EXPECT_EQ(form->events.back(), "change 10+1 ");
    // A tap at the text's start puts the caret there, and typing goes in front.
    host.tap(form->phone->convertPointTo({ 1, 22 }, nullptr));
    EXPECT_EQ(form->phone->selectedRange(), (TextRange { 0, 0 }));
    host.pressBackspace(); // nothing before the caret
    host.typeText("0");
    EXPECT_EQ(form->phone->text(), "01380013800");
    // The clear button shows while editing and empties the field.
    ASSERT_FALSE(form->phone->clearButton()->isHidden());
    ASSERT_TRUE(host.tap(*form->phone->clearButton()));
    EXPECT_EQ(form->phone->text(), "");
}

TEST_F(TextFieldTest, returnMovesTheFirstResponderAndARefusalKeepsIt)
{
    form->phone->becomeFirstResponder();
    host.typeText("1");
    host.typeText("\n");
    EXPECT_TRUE(form->password->isFirstResponder());
    EXPECT_FALSE(form->phone->isEditing());
    host::typeEachCharacter(host, "密码x");
    EXPECT_EQ(form->password->text(), "密码x");
    EXPECT_EQ(form->password->displayText(), "•••"); // secure entry shows dots
    // Changes starting at 16 or later are refused, whatever their length.
    form->password->setText("0123456789abcdef");
    form->password->becomeFirstResponder();
    host.typeText("g");
    EXPECT_EQ(form->password->text(), "0123456789abcdef");

    form->letGo = false;
    EXPECT_FALSE(form->phone->becomeFirstResponder());
    EXPECT_TRUE(form->password->isFirstResponder());
    form->letGo = true;
    host.typeText("\n");
    EXPECT_FALSE(Application::shared().firstResponder());
    EXPECT_EQ(form->events.front(), "phone began");
    EXPECT_EQ(form->events.back(), "password ended");
}

TEST_F(TextFieldTest, compositionIsShownMarkedAndOnlyTheCommittedTextIsAsked)
{
    form->password->setSecureTextEntry(false);
    form->password->becomeFirstResponder();
    host.typeText("书");
    form->password->setMarkedText("zhong");
    EXPECT_EQ(form->password->text(), "书zhong");
    EXPECT_EQ(form->password->markedRange(), (TextRange { 1, 5 }));
    form->events.clear();
    form->password->setMarkedText({});
    host.typeText("中");
    EXPECT_EQ(form->password->text(), "书中");
    EXPECT_FALSE(form->password->markedRange());
    EXPECT_EQ(form->events, (std::vector<std::string> { "change 1+0 中" }));
    // An emoji is two UTF-16 units, and one backspace removes both.
    host.typeText("😀");
    EXPECT_EQ(form->password->selectedRange(), (TextRange { 4, 0 }));
    host.pressBackspace();
    EXPECT_EQ(form->password->text(), "书中");
}

TEST_F(TextFieldTest, textViewWrapsGrowsAndAsksBeforeEachChange)
{
    auto view = std::make_shared<TextView>(Rect { 20, 240, 335, 80 });
    host.keyWindow()->addSubview(view);
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_FALSE(form->phone->isFirstResponder());
    double empty = view->contentSize().height;
    host.typeText("反馈：翻页的时候偶尔会卡住，希望能修复。\n第二行\n第三行\n第四行");
    EXPECT_GT(view->contentSize().height, empty * 3);
    EXPECT_GT(view->contentOffset().y, 0); // scrolled to keep the caret in view
    host.pressBackspace();
    EXPECT_EQ(view->text().substr(view->text().size() - 6), "第四");
}

// Runs under xvfb-run: typing in the real window goes through the input method.
TEST_F(TextFieldTest, committedChineseFromTheInputMethodReachesTheFieldInTheGtkWindow)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(gtk.inputMethod());
    form->password->setSecureTextEntry(false);
    ASSERT_TRUE(form->password->becomeFirstResponder());
    g_signal_emit_by_name(gtk.inputMethod(), "commit", "中文输入");
    gtk.pump();
    EXPECT_EQ(form->password->text(), "中文输入");
    EXPECT_EQ(form->events.back(), "change 0+0 中文输入");
    gtk.close();
}

// A key pressed and released in the real window, as the X server would deliver it.
void pressKey(host::GtkHost& gtk, guint keyval, guint state = 0)
{
    for (GdkEventType type : { GDK_KEY_PRESS, GDK_KEY_RELEASE }) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(gtk.widget())));
        event->key.keyval = keyval;
        event->key.state = state;
        event->key.time = GDK_CURRENT_TIME;
        gdk_event_set_device(
            event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    gtk.pump();
}

// Runs under xvfb-run: Ctrl+A selects all and types nothing; a password's
// keys reach its field without passing the input method.
TEST_F(TextFieldTest, selectAllAndPasswordKeysInTheGtkWindow)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(gtk.inputMethod());
    int commits = 0;
    g_signal_connect(gtk.inputMethod(), "commit",
        G_CALLBACK(+[](GtkIMContext*, const gchar*, gpointer count) { ++*static_cast<int*>(count); }),
        &commits);

    ASSERT_TRUE(form->password->becomeFirstResponder());
    for (guint key : { GDK_KEY_s, GDK_KEY_e, GDK_KEY_c, GDK_KEY_r, GDK_KEY_e, GDK_KEY_t })
        pressKey(gtk, key);
    EXPECT_EQ(form->password->text(), "secret");
    EXPECT_EQ(commits, 0) << "a password went through the input method";

    pressKey(gtk, GDK_KEY_a, GDK_CONTROL_MASK);
    EXPECT_EQ(form->password->text(), "secret") << "the shortcut typed its letter";
    EXPECT_EQ(form->password->selectedRange(), (TextRange { 0, 6 }));
    pressKey(gtk, GDK_KEY_c, GDK_CONTROL_MASK);
    EXPECT_EQ(form->password->text(), "secret");
    pressKey(gtk, GDK_KEY_x);
    EXPECT_EQ(form->password->text(), "x") << "typing replaces what select-all chose";

    form->password->setSecureTextEntry(false);
    pressKey(gtk, GDK_KEY_y);
    EXPECT_EQ(form->password->text(), "xy");
    EXPECT_EQ(commits, 1) << "plain text still goes through the input method";
    gtk.close();
}

// Runs under xvfb-run: keys with modifiers reach the input method before the
// app's shortcuts, so its own keys work (an input-method switch on Ctrl+Space
// is one; the plain input method's Ctrl+Shift+U code entry is the one here).
TEST_F(TextFieldTest, keysWithModifiersReachTheInputMethodFirst)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display";
    host::GtkHost gtk;
    ASSERT_TRUE(gtk.open());
    ASSERT_TRUE(gtk.inputMethod());
    gtk_im_multicontext_set_context_id(GTK_IM_MULTICONTEXT(gtk.inputMethod()), "gtk-im-context-simple");
    form->password->setSecureTextEntry(false);
    ASSERT_TRUE(form->password->becomeFirstResponder());
    pressKey(gtk, GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    EXPECT_TRUE(form->password->markedRange()) << "the input method never saw the key";
    pressKey(gtk, GDK_KEY_Control_L, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    for (guint key : { GDK_KEY_4, GDK_KEY_e, GDK_KEY_2, GDK_KEY_d, GDK_KEY_space })
        pressKey(gtk, key);
    EXPECT_EQ(form->password->text(), "中");
    EXPECT_FALSE(form->password->markedRange());

    pressKey(gtk, GDK_KEY_a, GDK_CONTROL_MASK); // the shortcut still works after it
    EXPECT_EQ(form->password->selectedRange(), (TextRange { 0, 1 }));
    gtk.close();
}

} // namespace
