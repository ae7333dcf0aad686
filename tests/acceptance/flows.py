"""The flows a person goes through in the running program, each from a fresh start.

Run by CTest (label "acceptance") under dbus-run-session; see tests/acceptance/README.md.
"""

import time

import pyatspi

from harness import Failure, Flow, log, run, wait_for

PASSWORD = "demo123"
# Each demo user and the number of tabs of the role it signs in with.
DEMO_USERS = [("teacher_wang", 4), ("parent_li", 4), ("pupil_zhang", 4), ("visitor_zhao", 3)]
PARENT_LI = 20011



def expect(condition, message):
    if not condition:
        raise Failure(message)


def signed_in(harness, name, data_folder=None, link=None):
    app = harness.start_app(data_folder, link=link)
    app.sign_in(name, PASSWORD)
    return app, app.tabs()


def login_screen_names_its_controls(harness):
    app = harness.start_app()
    for role, name in [("text", "手机号/用户名"), (("password text", "text"), "密码"), ("push button", "登录"),
                       ("push button", "个人注册"), ("push button", "学校注册")]:
        app.find(role, name)
    app.find("label", "忘记密码？找回密码")
    app.find("link", "找回密码")
    # The button stays off until a name and six password characters are typed.
    login = app.find("push button", "登录")
    expect(not login.getState().contains(pyatspi.STATE_ENABLED), "登录 is on with empty fields")
    app.type_into(app.find("text", "手机号/用户名"), "teacher_wang")
    expect(app.text_of(app.find("text", "手机号/用户名")) == "teacher_wang", "the name field did not take the typing")


def guide_swipes_to_the_end(harness):
    app = harness.start_app(harness.new_data_folder(guide_seen=False))
    enter = None
    for _ in range(8):
        enter = app.find_all("push button", "立即体验")
        if enter:
            break
        # A person's swipe: press on the right, drag to the left, release.
        x, y = app.center(app.root.getChildAtIndex(0))
        harness.xdotool("mousemove", x + 120, y, "mousedown", 1)
        for step in range(1, 9):
            harness.xdotool("mousemove", x + 120 - step * 30, y)
        harness.xdotool("mouseup", 1)
        time.sleep(0.8)
        app.check_alive()
    expect(enter, "no \"立即体验\" after eight swipes:\n" + app.describe())
    app.press(enter[0])
    app.find("push button", "登录")


def each_demo_user_signs_in(harness):
    for name, count in DEMO_USERS:
        app, tabs = signed_in(harness, name)
        titles = [tab.name for tab in tabs]
        log("      %s: tabs %s" % (name, titles))
        expect(len(tabs) == count, "%s: %d tabs, not %d: %s" % (name, len(tabs), count, titles))


def wrong_password_says_so(harness):
    app = harness.start_app()
    app.sign_in("teacher_wang", "wrong123")
    app.find("alert", "帐号或密码错误", timeout=15)


def picture_code_after_three_wrong_passwords(harness):
    app = harness.start_app()
    for attempt in range(3):
        app.sign_in("parent_li", "wrong123")
        app.find("alert", "帐号或密码错误", timeout=15)
        app.gone("alert", "帐号或密码错误", timeout=10)
    app.sign_in("parent_li", "wrong123")
    app.find("label", "请输入图片中的字符，看不清可点击图片换一张", timeout=15)
    app.find("text", "验证码")


def role_switch_keeps_the_tabs(harness):
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[-1])
    # The profile tab lists rows of its own: the roles are the rows that come with the switch.
    profile_rows = {row.name for row in app.find_all("list item")}
    app.press(app.find("push button", "角色切换"))
    rows = wait_for("the roles", lambda: [row for row in app.find_all("list item") if row.name not in profile_rows],
                    timeout=10)
    log("      roles: %s" % [row.name for row in rows])
    chosen = next((row for row in rows if not row.getState().contains(pyatspi.STATE_SELECTED)), rows[-1])
    app.press(chosen)
    expect(len(app.tabs()) == 4, "the tabs after the switch: " + app.describe())


def push_raises_a_dot(harness):
    app, tabs = signed_in(harness, "parent_li")
    wait_for("the push endpoint to know the device",
             lambda: harness.push(PARENT_LI, {"aps": {"alert": "班级圈有新动态"}},
                                  {"key": "feed_circle", "type": 2, "value": "1"})["delivered"] > 0, timeout=20)
    wait_for("a dot on a tab", lambda: any(tab.description for tab in app.tabs()), timeout=20)


def minimise_and_restore_syncs_counts(harness):
    app, tabs = signed_in(harness, "parent_li")
    time.sleep(2)
    before = harness.server_requests().count("SyncCountReq")
    window = app.window_id()
    # Minimised and restored as a window manager does it: the state, then the mapping.
    harness.set_wm_state(window, 3)
    harness.xdotool("windowunmap", "--sync", window)
    time.sleep(1)
    harness.xdotool("windowmap", "--sync", window)
    harness.set_wm_state(window, 1)
    app.focus()
    wait_for("a count sync after the window came back",
             lambda: harness.server_requests().count("SyncCountReq") > before, timeout=15)


def link_opens_after_sign_in(harness):
    app, tabs = signed_in(harness, "parent_li", link="qkl://news?newsId=1")
    app.find("label", "您的版本过低，需更新后才能使用此功能", timeout=15)


def sign_out_returns_to_sign_in(harness):
    # A user whom no earlier flow gave a wrong password, so no picture code stands in the way.
    app, tabs = signed_in(harness, "pupil_zhang")
    app.press(tabs[-1])
    # The header row carries the nickname; it opens the own details, whose footer signs out.
    app.press(app.find("list item", contains="张小明", timeout=15))
    app.find("list item", contains="头像", timeout=15)
    app.press(app.find("push button", "退出登录"))
    # The sheet asks again with a button of the same name, above the footer's.
    buttons = wait_for("the sign-out sheet", lambda: len(app.find_all("push button", "退出登录")) >= 2 and
                       app.find_all("push button", "退出登录"), timeout=10)
    app.press(buttons[-1])
    app.find("push button", "登录", timeout=15)
    expect(not app.find_all("page tab list"), "the tabs stayed after sign-out:\n" + app.describe())
    # The next user signs in to his own tabs.
    app.sign_in("visitor_zhao", PASSWORD)
    expect(len(app.tabs()) == 3, "visitor_zhao after the sign-out: " + app.describe())


def visitor_profile_lists_the_settings(harness):
    app, tabs = signed_in(harness, "visitor_zhao")
    app.press(tabs[-1])
    for title in ["修改密码", "清除缓存", "产品意见反馈"]:
        app.find("list item", contains=title, timeout=15)
    app.press(app.find("list item", contains="产品意见反馈"))
    app.find("list item", contains="小秘书", timeout=15)


SIGN_IN = "each demo user signs in to the role's tabs"

FLOWS = [
    Flow("the login screen names its controls", login_screen_names_its_controls),
    Flow("the guide swipes to the end", guide_swipes_to_the_end),
    Flow(SIGN_IN, each_demo_user_signs_in),
    Flow("a wrong password says so", wrong_password_says_so),
    Flow("the picture code after three wrong passwords", picture_code_after_three_wrong_passwords,
         needs="a wrong password says so"),
    Flow("role switch", role_switch_keeps_the_tabs, needs=SIGN_IN),
    Flow("a push raises a dot", push_raises_a_dot, needs=SIGN_IN),
    Flow("minimise and restore syncs the counts", minimise_and_restore_syncs_counts, needs=SIGN_IN),
    Flow("a qkl:// link opens after sign-in", link_opens_after_sign_in, needs=SIGN_IN),
    Flow("sign-out", sign_out_returns_to_sign_in, needs=SIGN_IN),
    Flow("the visitor's profile lists the settings and feedback", visitor_profile_lists_the_settings, needs=SIGN_IN),
    Flow("token renewal near expiry", skip="the demo data has no token near its expiry yet"),
]

if __name__ == "__main__":
    run(FLOWS)
