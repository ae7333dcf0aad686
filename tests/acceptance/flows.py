"""The flows a person goes through in the running program, each from a fresh start.

Run by CTest (label "acceptance") under dbus-run-session; see tests/acceptance/README.md.
"""

import os
import re
import subprocess
import struct
import time
import urllib.request
import zlib

import pyatspi

from harness import SERVER, Failure, Flow, free_ports, log, run, wait_for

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
    rows = app.settled(wait_for("the roles", lambda: [row for row in app.find_all("list item")
                                                     if row.name not in profile_rows], timeout=10))
    log("      roles: %s" % [row.name for row in rows])
    # The current role carries the check mark.
    chosen = next(i for i, row in enumerate(rows) if not row.name.endswith("✓"))
    app.press(rows[chosen])
    expect(len(app.tabs()) == 4, "the tabs after the switch: " + app.describe())
    # The list shows the chosen role as the current one now.
    app.press(app.tabs()[-1])
    profile_rows = {row.name for row in app.find_all("list item")}
    app.press(app.find("push button", "角色切换"))
    rows = app.settled(wait_for("the roles", lambda: [row for row in app.find_all("list item")
                                                     if row.name not in profile_rows], timeout=10))
    expect(rows[chosen].name.endswith("✓"),
           "role %d is not the current one after the switch: %s" % (chosen, [row.name for row in rows]))


def push_raises_a_dot(harness):
    app, tabs = signed_in(harness, "parent_li")
    wait_for("the push endpoint to know the device",
             lambda: harness.push(PARENT_LI, {"aps": {"alert": "班级圈有新动态"}},
                                  {"key": "feed_circle", "type": 2, "value": "1"})["delivered"] > 0, timeout=20)
    wait_for("a dot on a tab", lambda: any(tab.description for tab in app.tabs()), timeout=20)


def minimise_and_restore(harness, app):
    """Minimises and restores the window as a window manager does it: the state, then the
    mapping; the window then takes the focus back, which makes the client active again."""
    window = app.window_id()
    harness.set_wm_state(window, 3)
    harness.xdotool("windowunmap", "--sync", window)
    time.sleep(1)
    harness.xdotool("windowmap", "--sync", window)
    harness.set_wm_state(window, 1)
    app.focus()


def minimise_and_restore_syncs_counts(harness):
    app, tabs = signed_in(harness, "parent_li")
    time.sleep(2)
    before = harness.server_requests().count("SyncCountReq")
    minimise_and_restore(harness, app)
    wait_for("a count sync after the window came back",
             lambda: harness.server_requests().count("SyncCountReq") > before, timeout=15)


def token_renewal_near_expiry(harness):
    # parent_chen's sign-in hands out a token that expires in 3 days: becoming active again pings
    # the account service and renews it; the renewed one lasts 30 days, so the next time nothing
    # is renewed.
    app, tabs = signed_in(harness, "parent_chen")
    time.sleep(2)
    account = lambda: harness.server_requests("account service")
    expect(account().count("refreshToken") == 0, "renewed before the window came back: %s" % account())
    pings = account().count("ping")
    minimise_and_restore(harness, app)
    wait_for("a renewal after the window came back", lambda: account().count("refreshToken") == 1, timeout=15)
    wait_for("the client to report it", lambda: "自动续票成功" in app.output(), timeout=10)
    expect(account().count("ping") > pings, "renewed without a ping: %s" % account())

    pings = account().count("ping")
    minimise_and_restore(harness, app)
    wait_for("a ping after the window came back again", lambda: account().count("ping") > pings, timeout=15)
    time.sleep(2)
    expect(account().count("refreshToken") == 1, "a token of 30 days renewed again: %s" % account())


def link_opens_when_signed_in(harness):
    folder = harness.new_data_folder()
    signed_in(harness, "parent_li", data_folder=folder)
    harness.stop_app()
    # Started again by a link, signed in: the link opens its route, here the article.
    app = harness.start_app(folder, link="qkl://news?newsId=1")
    app.find("push button", "分享", timeout=30)


def link_is_dropped_when_signed_out(harness):
    app = harness.start_app(link="qkl://news?newsId=1")
    time.sleep(3)
    expect(not app.find_all("label", "您的版本过低，需更新后才能使用此功能"), "a link opened with nobody signed in")
    app.find("push button", "登录")


def signed_in_with_link(harness, name, link):
    """Signs in, then starts again with `link`: a link given at start opens once someone is."""
    folder = harness.new_data_folder()
    signed_in(harness, name, data_folder=folder)
    harness.stop_app()
    app = harness.start_app(folder, link=link)
    return app


def signed_in_as_school_staff(harness):
    """teacher_wang signed in and switched to his school-staff role."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[-1])
    profile_rows = {row.name for row in app.find_all("list item")}
    app.press(app.find("push button", "角色切换"))
    staff = app.settled(wait_for("the school-staff role", lambda: [
        row for row in app.find_all("list item") if row.name not in profile_rows and "校管" in row.name], timeout=10))
    app.press(staff[0])
    wait_for("the staff's tabs", lambda: len(app.tabs()) >= 3, timeout=20)
    return app


def call_from_the_address_book(harness):
    """A teacher opens the address book by its link, a class, a pupil's page, and calls: the
    dial link is confirmed, and the call list then shows the pupil."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://addressbook")
    app.click(app.find(name="三年级一班", timeout=30))
    app.find(name="三年级一班通讯录")
    app.click(app.find(name="张小明"))
    app.press(app.find("push button", "打电话", timeout=15))
    app.find("alert", timeout=10)
    app.press(app.find("push button", "呼叫"))
    expect("GetUserProfileInfoReq" in harness.server_requests(), "the particulars came from the server")
    # Back to the address book (the back buttons draw no title; they are named "返回"), whose second
    # page lists the call.
    app.gone("alert", timeout=10)
    app.press(app.find("push button", "返回", timeout=10))
    app.gone("label", "个人资料", timeout=10)
    app.press(app.find("push button", "返回", timeout=10))
    app.gone(name="三年级一班通讯录", timeout=10)
    app.click(app.settled([app.find("list item", "通话记录", timeout=10)])[0])
    app.gone(name="三年级一班", timeout=10)
    app.find(name="张小明", timeout=15)


def a_parent_cannot_call_a_pupil(harness):
    app = signed_in_with_link(harness, "parent_li", "qkl://user?userId=20021")
    app.find(name="张小明", timeout=30)
    app.find(name="相册")
    time.sleep(1)
    expect(not app.find_all("push button", "打电话"), "a call button on a pupil's page: " + app.describe())


def sign_out_returns_to_sign_in(harness):
    # A user whom no earlier flow gave a wrong password, so no picture code stands in the way.
    app, tabs = signed_in(harness, "pupil_zhang")
    app.press(tabs[-1])
    # The header row carries the nickname; it opens the own details, whose footer signs out.
    app.press(app.find("list item", contains="张小明", timeout=15))
    app.find("list item", contains="头像", timeout=15)
    footer = app.find("push button", "退出登录")
    app.press(footer)

    # The sheet asks again with a button of the same name, above the footer's. The system notice
    # comes 3 s after the window comes to the front, so on a slow machine it can stand over the
    # details when the footer is pressed, and no sheet opens under it: a person answers it and
    # presses again.
    def sheet():
        notice = app.find_all("push button", "知道了")
        if notice:
            app.press(notice[0])
            app.gone("push button", "知道了", timeout=10)
            app.press(footer)
            return None
        buttons = app.find_all("push button", "退出登录")
        return buttons if len(buttons) >= 2 else None
    buttons = wait_for("the sign-out sheet", sheet, timeout=20)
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


def a_profile_entry_opens_its_page(harness):
    """The server's entries of the profile tab open their web page."""
    app, tabs = signed_in(harness, "parent_li")
    app.press(tabs[-1])
    app.find("list item", contains="意见反馈", timeout=30)
    entries = [node for node in app.find_all("list item", contains="意见反馈") if "产品" not in (node.name or "")]
    expect(entries, "no server entry beside the product feedback row: " + app.describe())
    app.press(entries[0])
    app.find(contains="常见问题", timeout=60)


def notices_by_link(harness):
    """A teacher started again with the notice link reads the list the server sent, is shown the
    list's guide once, and deletes a notice of his own after confirming."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://classNotice")
    app.find(contains="班级通知", timeout=30)
    # The rows' photos come from the object storage and stay in the picture cache.
    images = os.path.join(app.data_folder, "Caches", "Images")
    wait_for("the notice photos in the picture cache",
             lambda: os.path.isdir(images) and any(files for _, _, files in os.walk(images)), timeout=30)
    app.press(app.find("push button", "我知道了", timeout=20))
    expect("GetNoticeListByAPPReq" in harness.server_requests(), "no list request")
    app.press(app.find("push button", "删除", timeout=10))
    app.press(app.find("push button", "确定", timeout=10))
    wait_for("the delete on the server", lambda: "DelNoticeReq" in harness.server_requests(), timeout=15)


def a_parent_sees_the_system_notice_and_the_buy_guide(harness):
    """parent_li, started again signed in, is shown the system notice once, and the notice link
    shows him the buy guide of the service he has not opened."""
    app = signed_in_with_link(harness, "parent_li", "qkl://classNotice")
    app.find(name="系统通知", timeout=30)
    app.press(app.find("push button", "知道了", timeout=10))
    app.find(name="您尚未开通澜汀卡服务", timeout=30)
    app.find("push button", "立即开通")
    expect(harness.server_requests().count("GetSystemNoticeReq") == 1, "asked more than once")


def a_teacher_reads_who_has_read_his_notice(harness):
    """teacher_wang opens the read status of his newest class notice, to two classes, and sees the
    pupils of the first class, asked from the server once."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://classNotice")
    app.find(contains="班级通知", timeout=30)
    app.press(app.find("push button", "我知道了", timeout=20))
    app.press(app.find("push button", "查看反馈", timeout=10))
    wait_for("the read status on the server", lambda: "GetNoticeCheckFeedbackReq" in harness.server_requests(),
             timeout=15)
    app.find(contains="张小明", timeout=15)
    expect(harness.server_requests().count("GetNoticeCheckFeedbackReq") == 1, "asked more than once")


def write_picture(path, width=320, height=240):
    """A plain green PNG, as a photo on disk would be."""
    row = b"\x00" + b"\x39\xb5\x4a" * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def pick_file(app, path):
    """Writes `path` into the file dialog's name field and opens it, as a screen reader's user
    does."""
    dialog = app.find(("dialog", "frame", "window"), "选择照片", timeout=15)
    fields = wait_for("the file name field", lambda: [node for node in app.nodes() if node.getRoleName() == "text" and
                                                       _inside(node, dialog)], timeout=10)
    named = [field for field in fields if "name" in (field.name or "").lower() or "文件名" in (field.name or "")]
    field = (named or fields)[-1]
    field.queryEditableText().setTextContents(path)
    wait_for("the name to be taken", lambda: app.text_of(field) == path, timeout=5)
    buttons = [node for node in app.find_all("push button") if _inside(node, dialog) and node.name in ("Open", "打开")]
    expect(buttons, "no Open button in the file dialog:\n" + app.describe())
    app.press(buttons[0])


def _inside(node, ancestor):
    for _ in range(60):
        node = node.parent
        if node is None:
            return False
        if node == ancestor:
            return True
    return False


def a_new_avatar_reaches_the_server(harness):
    """A teacher picks a picture for her avatar from the file dialog and crops it: it goes to the
    object storage and then to the server as her new avatar."""
    picture = os.path.join(harness.folder, "avatar.png")
    write_picture(picture)
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[-1])
    app.press(app.find("list item", contains="王老师", timeout=15))
    app.press(app.find("list item", contains="头像", timeout=15))
    app.press(app.find("push button", "从相册选取", timeout=10))
    pick_file(app, picture)
    app.press(app.settled([app.find("push button", "选择", timeout=15)])[0])
    wait_for("the avatar change", lambda: "ChangeUserInfoReq" in harness.server_requests(), timeout=30)
    app.find("list item", contains="头像", timeout=15)


def visitor_reads_the_news_tab(harness):
    """The visitor's first tab is the news: the top ten under the topics and the section title;
    the last topic leads to every category, the hidden ones included."""
    app, tabs = signed_in(harness, "visitor_zhao")
    app.find(contains="热门文章精选", timeout=30)
    app.find("list item", contains="次浏览", timeout=30)
    expect("GetNewsTop10Req" in harness.server_requests(), "the top ten came from the server")
    expect(not app.find_all("push button", "收藏"), "the news tab shows bar buttons: " + app.describe())
    app.press(app.find(contains="更多", timeout=15))
    app.find("list item", contains="心理健康", timeout=30)


def news_category_link_lists_its_articles(harness):
    app = signed_in_with_link(harness, "teacher_wang", "qkl://newsList?categoryId=1")
    app.find("list item", contains="家庭教育第1讲", timeout=30)
    expect("GetNewsListPageReq" in harness.server_requests(), "the page came from the server")
    app.press(app.find("push button", "收藏", timeout=15))
    app.find("list item", contains="家庭教育第1讲", timeout=30)
    app.find(contains="取消收藏", timeout=15)


def course_tab_clears_a_count(harness):
    """The course tab shows the server's modules, the untitled one under "优质内容"; tapping an
    entry clears its count on the server and opens its page."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[2])
    app.find(name="作业辅导", timeout=30)
    app.find(contains="优质内容", timeout=15)
    expect("GetCourseInfoPluginListReq" in harness.server_requests(), "the modules came from the server")
    # The first sight of the homework entry brings its one-time guide over the tab.
    app.press(app.find("push button", "我知道了", timeout=15))
    # A tap while the guide is still over the tab goes to the guide.
    app.gone("push button", "我知道了", timeout=15)
    # Found again: the grid is made anew when the modules come back, so the entry found first
    # may be gone.
    app.click(app.settled([app.find(name="作业辅导", timeout=15)])[0])
    wait_for("the entry's count cleared", lambda: "ClearCountReq" in harness.server_requests(), timeout=15)
    # The entry's link opens its course page.
    app.find(contains="本课程由学校精选", timeout=60)


def messages_tab_lists_the_rows_and_opens_the_publish_menu(harness):
    """teacher_wang's first tab lists the service's rows of his role; "+" opens the publish menu,
    whose call action opens the address book."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.find("list item", contains="家庭作业", timeout=30)
    app.find("list item", contains="在校表现")
    expect("GetMainPluginListReq" in harness.server_requests(), "the rows came from the server")
    expect(not app.find_all("list item", contains="作业统计"), "a staff row for a teacher: " + app.describe())
    app.press(app.find("push button", "+", timeout=10))
    app.find("push button", "发作业", timeout=10)
    app.press(app.find("push button", "打电话"))
    app.find(name="三年级一班", timeout=30)


def a_web_row_opens_its_page_and_clears_its_count(harness):
    app, tabs = signed_in(harness, "parent_li")
    messages = app.find("list", "消息", timeout=30)
    app.press(app.settled([app.scroll_to(messages, "list item", contains="校园风采", timeout=60)])[0])
    wait_for("the row's count cleared", lambda: "ClearCountReq" in harness.server_requests(), timeout=15)


def a_reader_comments_from_all_comments(harness):
    """An article opened by its link shows the service's page; the page's link opens all
    comments, where a posted comment tops the newest list and its reply brings the flower tip."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://news?newsId=1")
    app.find("push button", "分享", timeout=30)
    wait_for("the article's detail", lambda: "GetNewsDetailReq" in harness.server_requests(), timeout=30)
    link = app.find("link", "查看全部评论", timeout=90)
    # The system notice a start may bring covers the page until it is answered.
    try:
        app.press(app.find("push button", "知道了", timeout=5))
    except Failure:
        pass
    # A person's click: the engine offers screen readers only the link's focus. The page answers
    # it once its bridge to the client is up, so a click that came too early is made again.
    for attempt in range(3):
        app.click(link)
        try:
            app.find("push button", "热门评论", timeout=10)
            break
        except Failure:
            if attempt == 2:
                raise
    app.find(contains="第14条评论", timeout=30)
    app.type_into(app.find("text", "发表我的观点...", timeout=15), "Good points, thanks 42")
    harness.xdotool("key", "Return")
    # The tip shows for a moment only, over the window: looked for first, near the tree's top.
    app.find(contains="奖励2朵小红花", timeout=30, max_depth=4)
    app.find(contains="Good points, thanks 42", timeout=30)
    expect("PostWriteCommentReq" in harness.server_requests(), "the comment reached the server")


def a_parent_asks_the_editors(harness):
    """A category's ask button opens the question screen; a sent question reaches the server and
    the screen closes."""
    app = signed_in_with_link(harness, "parent_li", "qkl://newsList?categoryId=1")
    app.press(app.find("push button", "提问", timeout=30))
    send = app.find("push button", "发送", timeout=15)
    expect(not send.getState().contains(pyatspi.STATE_ENABLED), "发送 is on with an empty field")
    app.type_into(app.find("text", contains="您的观点", timeout=15), "How much homework is enough?")
    app.press(app.find("push button", "发送"))
    wait_for("the question", lambda: "PostQuestionReq" in harness.server_requests(), timeout=30)
    app.gone("push button", "发送", timeout=15)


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
    Flow("a qkl:// link opens its route when signed in", link_opens_when_signed_in, needs=SIGN_IN),
    Flow("a qkl:// link is dropped when nobody is signed in", link_is_dropped_when_signed_out),
    Flow("a call from the address book is confirmed and listed", call_from_the_address_book, needs=SIGN_IN),
    Flow("a parent has no call button on a pupil's page", a_parent_cannot_call_a_pupil, needs=SIGN_IN),
    Flow("sign-out", sign_out_returns_to_sign_in, needs=SIGN_IN),
    Flow("the visitor's profile lists the settings and feedback", visitor_profile_lists_the_settings, needs=SIGN_IN),
    Flow("token renewal near expiry", token_renewal_near_expiry, needs=SIGN_IN),
    Flow("the notice list opens by its link and deletes an own notice", notices_by_link, needs=SIGN_IN),
    Flow("a parent sees the system notice and the buy guide", a_parent_sees_the_system_notice_and_the_buy_guide,
         needs=SIGN_IN),
    Flow("a new avatar reaches the server", a_new_avatar_reaches_the_server, needs=SIGN_IN),
    Flow("the visitor reads the news tab and all categories", visitor_reads_the_news_tab, needs=SIGN_IN),
    Flow("a news category link lists its articles and the collected list", news_category_link_lists_its_articles,
         needs=SIGN_IN),
    Flow("a profile entry opens its page", a_profile_entry_opens_its_page, needs=SIGN_IN),
    Flow("the course tab shows its modules and a tap clears a count and opens the course", course_tab_clears_a_count, needs=SIGN_IN),
    Flow("a teacher reads who has read his notice", a_teacher_reads_who_has_read_his_notice, needs=SIGN_IN),
    Flow("the messages tab lists the rows and opens the publish menu",
         messages_tab_lists_the_rows_and_opens_the_publish_menu, needs=SIGN_IN),
    Flow("a web row of the messages tab opens its page and clears its count",
         a_web_row_opens_its_page_and_clears_its_count, needs=SIGN_IN),
    Flow("a reader comments on an article from all comments", a_reader_comments_from_all_comments, needs=SIGN_IN),
    Flow("a parent asks the editors", a_parent_asks_the_editors, needs=SIGN_IN),
]

def behaviour_reports_by_link(harness):
    """teacher_wang, started again with the behaviour link, sees his first class in the title,
    its pupils' reports and the record button."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://behaviour?classId=301")
    app.find(contains="三年级一班", timeout=30)
    app.find(contains="张小明", timeout=30)
    app.find("push button", "登记", timeout=20)
    expect("GetPerformanceReportReq" in harness.server_requests(), "no report request")


FLOWS.append(Flow("the behaviour reports open by their link", behaviour_reports_by_link, needs=SIGN_IN))

def staff_open_the_credit_ranking_and_history(harness):
    """teacher_wang, switched to his school-staff role, opens the weekly ranking from the profile
    tab's credit row (the week, the rules link, the teachers) and from its right button his
    credit history, whose total counts up to the server's balance."""
    app = signed_in_as_school_staff(harness)
    app.press(app.tabs()[-1])
    app.press(app.find("list item", contains="园丁花园", timeout=20))
    app.find("push button", "查看榜单规则 >", timeout=30)
    app.find(contains="12月07日-12月13日", timeout=15)
    app.find(contains="刘老师", timeout=15)
    expect("GetSchoolTeacherCreditRankReq" in harness.server_requests(), "no ranking request")
    app.press(app.find("push button", "我的花朵", timeout=10))
    app.find(contains="兑换流量补贴", timeout=30)
    app.find(name="1000", timeout=20)
    expect("GetUserCreditOperationListReq" in harness.server_requests(), "no history request")


FLOWS.append(Flow("school staff open the credit ranking and history from the profile tab",
                  staff_open_the_credit_ranking_and_history, needs=SIGN_IN))


def _compose_for_first_class(app, text):
    """In a class composer (notice or homework): chooses 三年级一班 and writes `text` as the
    content."""
    app.press(app.find(name="尚未选择班级", timeout=15))
    app.press(app.find(contains="三年级一班", timeout=15))
    app.press(app.find("push button", "确定", timeout=10))
    app.find(name="三年级一班", timeout=10)
    app.type_into(app.find("text", "内容", timeout=10), text)


def a_teacher_publishes_a_class_notice(harness):
    """teacher_wang opens the composer from the notice list, chooses a class, writes a notice and
    publishes it; the list shows it on top."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://classNotice")
    app.find(contains="班级通知", timeout=30)
    app.press(app.find("push button", "我知道了", timeout=20))
    app.press(app.find("push button", "发通知", timeout=10))
    _compose_for_first_class(app, "Bring a water bottle tomorrow")
    app.press(app.find("push button", "发布", timeout=10))
    wait_for("the notice on the server", lambda: "PostNoticeFeedReq" in harness.server_requests(), timeout=20)
    app.find(contains="Bring a water bottle tomorrow", timeout=20)


FLOWS.append(Flow("a teacher publishes a class notice and sees it in the list", a_teacher_publishes_a_class_notice,
                  needs=SIGN_IN))


def school_staff_publish_a_school_notice_to_everyone(harness):
    """teacher_wang, switched to his school-staff role, opens the composer from the publish menu
    and the receiver chooser from its first row; he ticks all staff, turns to the classes' page,
    ticks all classes, and publishes to the whole school."""
    app = signed_in_as_school_staff(harness)
    app.press(app.tabs()[0])
    app.press(app.find("push button", "+", timeout=30))
    app.press(app.find("push button", "发通知", timeout=10))
    app.press(app.find("list item", "尚未选择收件人", timeout=15))
    app.find(name="已选择教职工0人，班级0个", timeout=30)
    # The first "选择" of a page is its "全部".
    app.click(app.settled([app.find("push button", "选择", timeout=10)])[0])
    def chosen():
        return app.find("label", contains="已选择教职工", timeout=10).name
    wait_for("all staff chosen", lambda: "教职工0人" not in chosen() and "班级0个" in chosen(), timeout=10)
    app.click(app.find("list item", "选择班级", timeout=10))
    app.gone("heading", "全体教职工", timeout=10)
    app.click(app.settled([app.find("push button", "选择", timeout=10)])[0])
    wait_for("all classes chosen", lambda: "班级0个" not in chosen(), timeout=10)
    app.press(app.find("push button", "完成", timeout=10))
    app.find(name="全校师生", timeout=15)
    app.type_into(app.find("text", "内容", timeout=10), "School assembly on Monday")
    app.press(app.find("push button", "发布", timeout=10))
    wait_for("the school notice on the server", lambda: "PostSchoolNoticeReq" in harness.server_requests(), timeout=20)


FLOWS.append(Flow("school staff publish a school notice to everyone", school_staff_publish_a_school_notice_to_everyone,
                  needs=SIGN_IN))


def a_teacher_posts_to_the_class_circle_and_a_parent_likes_it(harness):
    """teacher_wang's class-circle tab lists his classes' posts; "发动态" opens the writer, whose
    post shows at the top of the tab and reaches the server. parent_li, of one of those classes,
    sees it in his tab, likes and comments on it."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[1])
    # The newest post, under the header's banner and topics.
    app.find(contains="春游通知", timeout=30)
    expect("GetFeedListReq" in harness.server_requests(), "the tab did not ask for the circle")
    app.press(app.find("push button", "发动态", timeout=15))
    app.type_into(app.find("text", "动态内容", timeout=15), "Sports day tomorrow 42")
    app.press(app.find("push button", "发布", timeout=10))
    app.find(contains="Sports day tomorrow 42", timeout=30)
    wait_for("the post on the server", lambda: "PostFeedReq" in harness.server_requests(), timeout=60)

    app, tabs = signed_in(harness, "parent_li")
    # A parent is shown the system notice once after signing in.
    app.find(name="系统通知", timeout=30)
    app.press(app.find("push button", "知道了", timeout=10))
    app.press(tabs[1])
    app.find(contains="Sports day tomorrow 42", timeout=30)
    # The newest post comes first: its like button is the first of the tab.
    app.press(app.find("push button", "赞", timeout=15))
    wait_for("the like on the server", lambda: "PostFeedActionReq" in harness.server_requests(), timeout=30)
    app.press(app.find("push button", "评论", timeout=15))
    app.type_into(app.find("text", timeout=15), "Great 7")
    harness.xdotool("key", "Return")
    app.find(contains="Great 7", timeout=30)
    wait_for("the comment on the server", lambda: "PostCommentReq" in harness.server_requests(), timeout=30)


FLOWS.append(Flow("a teacher posts to the class circle and a parent likes and comments",
                  a_teacher_posts_to_the_class_circle_and_a_parent_likes_it, needs=SIGN_IN))



def _press_settled(app, role, name, timeout):
    """Presses the node once the screen holds still; a node replaced meanwhile (a list reloading
    under it) is looked up again."""
    for attempt in range(3):
        try:
            app.press(app.settled([app.find(role, name, timeout=timeout)])[0])
            return
        except Failure:
            raise
        except Exception as error:  # the node went away between the look-up and the press
            log("      (%s went away: %s; looking again)" % (name, error))
            time.sleep(1)
    raise Failure("could not press %s" % name)


def a_teacher_publishes_an_activity_and_a_parent_sees_it(harness):
    """teacher_wang publishes an activity for class 301 from the activity list and lands on the
    invitation page; parent_li of that class then finds it in his own list and opens it, and
    comments on a post of the running demo activity (7, of his class)."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://activitylist")
    app.find(contains="人感兴趣", timeout=30)
    guide = app.find_all("push button", "我知道了")
    if guide:
        app.press(guide[0])
    _press_settled(app, "push button", "发活动", 20)
    app.type_into(app.settled([app.find("text", "主题", timeout=20)])[0], "Reading week 42")
    app.type_into(app.find("text", "活动详情", timeout=10), "Read together every evening")
    _press_settled(app, "push button", "参与班级", 10)
    # The class picker: check the class, then confirm.
    app.press(app.settled([app.find(contains="三年级一班", timeout=15)])[0])
    _press_settled(app, "push button", "确定", 10)
    app.find(name="三年级一班", timeout=10)
    _press_settled(app, "push button", "发布", 10)
    app.find("push button", "邀请参加", timeout=30)
    expect(harness.server_requests().count("PostAmusementReq") == 1, "the activity reached the server once")
    harness.stop_app()
    folder = harness.new_data_folder()
    signed_in(harness, "parent_li", data_folder=folder)
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://activitylist")
    app.press(app.settled([app.find("list item", "Reading week 42", timeout=30)])[0])
    app.find(contains="Read together every evening", timeout=30)
    harness.stop_app()
    asked = harness.server_requests().count("GetSystemNoticeReq")
    app = harness.start_app(folder, link="qkl://activity?activityId=7")
    # The system notice comes 3 s after the start and stands over the screen until answered.
    wait_for("the system notice asked", lambda: harness.server_requests().count("GetSystemNoticeReq") > asked,
             timeout=30)
    try:
        app.press(app.find("push button", "知道了", timeout=5))
    except Failure:
        pass  # shown at an earlier start in this data folder
    # The first post's photo takes the whole width: its action row is below the fold.
    app.press(_post_near_the_top(harness, app, "小王子", "评论", timeout=30))
    app.type_into(app.find("text", timeout=15), "Lovely 42")
    harness.xdotool("key", "Return")
    wait_for("the comment on the server", lambda: "PostCommentReq" in harness.server_requests(), timeout=30)
    # The comment row is under the post's photo, below the fold.
    app.scroll_to(app.find("list", timeout=10), contains="Lovely 42", timeout=30)
    # He joins with a post of his own: it arrives at the top of the newest posts.
    posted = harness.server_requests().count("PostFeedReq")
    _press_settled(app, "push button", "立即参加", 20)
    app.type_into(app.find("text", "动态内容", timeout=15), "We joined 42")
    app.press(app.find("push button", "发布", timeout=10))
    app.find(contains="We joined 42", timeout=30)
    wait_for("the post on the server", lambda: harness.server_requests().count("PostFeedReq") > posted, timeout=60)


FLOWS.append(Flow("a teacher publishes an activity and a parent sees it",
                  a_teacher_publishes_an_activity_and_a_parent_sees_it, needs=SIGN_IN))

def a_teacher_records_behaviour(harness):
    """teacher_wang opens his first class's behaviour reports; "登记" lists the categories, and on
    文明礼仪 he checks two pupils, praises them and submits: the server stores the marks and the
    reports come back."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://behaviour?classId=301")
    app.press(app.find("push button", "登记", timeout=30))
    app.click(app.find(contains="文明礼仪", timeout=30))
    app.click(app.find(name="张小明", timeout=30))
    app.click(app.find(name="李小红", timeout=10))
    app.press(app.find("push button", "表扬", timeout=10))
    app.press(app.find("push button", "提交", timeout=10))
    wait_for("the marks on the server", lambda: "RecordPerformanceReportReq" in harness.server_requests(), timeout=30)
    app.find("push button", "登记", timeout=30)
    app.find(contains="张小明", timeout=20)


FLOWS.append(Flow("a teacher records behaviour through 登记", a_teacher_records_behaviour, needs=SIGN_IN))


def a_parent_opens_a_score_report(harness):
    """parent_li's 成绩报告 row lists her child's exams with the configured labels; 查看详情 opens
    the exam's report page in the in-app browser."""
    app, tabs = signed_in(harness, "parent_li")
    row = app.find("list item", contains="成绩报告", timeout=30)
    # The one-time system notice comes a few seconds after a start or a return to the desktop's
    # front, if at all while the flow runs: answered when it shows.
    try:
        app.press(app.find("push button", "知道了", timeout=5))
    except Failure:
        pass
    app.press(row)
    app.find(contains="李小红的成绩报告", timeout=30)
    app.find(name="期末考试", timeout=30)
    app.find(name="总分", timeout=10)
    expect("GetExamSumReq" in harness.server_requests(), "no exam request")
    app.press(app.find("push button", "查看详情", timeout=10))
    # The browser on the report page, under the screen's title: the page fetched the exam of the
    # session's pupil with the token the client handed it.
    app.find("document web", timeout=90)
    app.find("label", "李小红的成绩报告", timeout=10)
    app.gone("push button", "查看详情", timeout=20)
    app.find(contains="总分：", timeout=60)


FLOWS.append(Flow("a parent opens a score report and its page", a_parent_opens_a_score_report, needs=SIGN_IN))


def staff_open_the_usage_statistics(harness):
    """teacher_wang, switched to his school-staff role, opens the homework statistics from the
    messages tab (counts and chart), then the behaviour statistics and their class list."""
    app = signed_in_as_school_staff(harness)
    app.press(app.tabs()[0])
    app.press(app.find("list item", contains="作业统计", timeout=30))
    app.find(contains="今日作业统计", timeout=30)
    app.find(contains="布置班级数", timeout=30)
    expect("GetHomeworkCountReq" in harness.server_requests(), "no homework statistics request")
    # The back button draws no title; it is named "返回".
    app.press(app.find("push button", "返回", timeout=10))
    app.press(app.find("list item", contains="表现统计", timeout=30))
    app.find(contains="使用班级数", timeout=30)
    app.press(app.find("push button", "本周详情", timeout=10))
    app.find(contains="未使用", timeout=30)
    expect("GetBehaviorCountListReq" in harness.server_requests(), "no class list request")


FLOWS.append(Flow("school staff open the usage statistics", staff_open_the_usage_statistics, needs=SIGN_IN))

def start_chat_server(harness):
    """The chat server beside the development server, as scripts/run.sh starts it (the demo users,
    the class rooms and a little history), with the configuration pointed at it."""
    program = os.environ.get("QKL_IMSERVER") or os.path.join(os.path.dirname(os.path.dirname(SERVER)), "imserver",
                                                             "qkl_imserver")
    port = free_ports(1)[0]
    info = os.path.join(harness.resources, "Info.plist")
    with open(info) as f:
        text = f.read()
    password = re.search(r"<key>IMPassword</key>\s*<string>(.*?)</string>", text).group(1)
    with open(info, "w") as f:
        f.write(text.replace("<string>127.0.0.1:5222</string>", "<string>127.0.0.1:%d</string>" % port))
    output = open(os.path.join(harness.folder, "imserver.log"), "w+")
    server = subprocess.Popen([program, "--port", str(port)], env=dict(os.environ, QKL_IM_PASSWORD=password),
                              stdout=output, stderr=subprocess.STDOUT)
    harness.processes.append(server)

    def ready():
        if server.poll() is not None:
            output.seek(0)
            raise Failure("the chat server stopped: " + output.read())
        output.seek(0)
        return "prosody on" in output.read()
    wait_for("the chat server", ready, timeout=90)


def a_teacher_chats_with_a_parent(harness):
    """teacher_wang opens the chat with 李妈妈 from the collapsed chat row and sends a text; when
    parent_li signs in next, the text is in her chat with him."""
    start_chat_server(harness)
    app, tabs = signed_in(harness, "teacher_wang")
    messages = app.find("list", "消息", timeout=30)
    app.press(app.scroll_to(messages, "list item", contains="聊天列表", timeout=60))
    app.press(app.find("list item", contains="李妈妈", timeout=30))
    app.find(contains="祝孩子早日康复", timeout=30)
    app.type_into(app.find("text", "输入消息", timeout=15), "Hello from Wang 42")
    harness.xdotool("key", "Return")
    app.find(contains="Hello from Wang 42", timeout=30)
    # Delivered: the row's spinner goes and no resend button comes.
    time.sleep(3)
    expect(not app.find_all("push button", "重新发送"), "the text failed: " + app.describe())
    harness.stop_app()

    app, tabs = signed_in(harness, "parent_li")
    # A parent is shown the system notice once after signing in.
    app.find(name="系统通知", timeout=30)
    app.press(app.find("push button", "知道了", timeout=10))
    messages = app.find("list", "消息", timeout=30)
    app.press(app.scroll_to(messages, "list item", contains="王老师", timeout=60))
    app.find(contains="Hello from Wang 42", timeout=30)
    app.find(contains="王老师您好", timeout=30)


FLOWS.append(Flow("a teacher sends a parent a chat text and she reads it after signing in", a_teacher_chats_with_a_parent,
                  needs=SIGN_IN))

def a_parent_opens_the_homework_and_a_reviewed_homeworks_papers(harness):
    """parent_li, started again with the homework link, reads the homework of his class and
    confirms one; started with the link of his reviewed homework, he sees its first paper and the
    buttons of a finished review, turns to the second paper, and opens and cancels the adoption."""
    folder = harness.new_data_folder()
    signed_in(harness, "parent_li", data_folder=folder)
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://homework")
    app.find(contains="您还有", timeout=30)
    expect("GetHomeworkListReq" in harness.server_requests(), "no list request")
    app.press(app.find("push button", "确认完成", timeout=20))
    wait_for("the confirmation on the server", lambda: "PostOAActionReq" in harness.server_requests(), timeout=15)
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://homeworkpapers?homeworkId=900&homeworkState=2")
    app.find("push button", "采纳", timeout=30)
    app.find("push button", "拒绝", timeout=10)
    expect("GetHomeworkDetailReq" in harness.server_requests(), "no papers request")
    app.press(app.find("push button", "下一张", timeout=10))
    app.press(app.find("push button", "隐藏批注", timeout=10))
    app.find("push button", "显示批注", timeout=10)
    # The adopt popup asks for a rating; cancelled, it sends nothing.
    app.press(app.find("push button", "采纳", timeout=10))
    app.find("push button", "确定采纳", timeout=20)
    app.press(app.find("push button", "取消", timeout=10))
    expect("AdoptAnswerReq" not in harness.server_requests(), "a cancelled adoption was sent")


FLOWS.append(Flow("a parent opens the homework list and a reviewed homework's papers",
                  a_parent_opens_the_homework_and_a_reviewed_homeworks_papers, needs=SIGN_IN))

def a_parent_opens_an_analysis_and_a_tutors_profile_by_their_links(harness):
    """parent_li, started with the analyses link, opens the newest analysis and reads its
    sections; started with the review list's link, he taps the tutor's avatar under a reviewed
    homework and reads the tutor's profile."""
    folder = harness.new_data_folder()
    signed_in(harness, "parent_li", data_folder=folder)
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://homeworkanalysis")
    app.press(app.find("list item", contains="第50周学情分析", timeout=40))
    app.find(contains="本周概况", timeout=30)
    app.find(contains="刘老师", timeout=10)
    expect("GetLearningAnalysisReq" in harness.server_requests(), "no analysis request")
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://homeworkreview")
    reviews = app.find("list", timeout=40)
    app.click(app.scroll_to(reviews, name="老师头像", timeout=60))
    app.find(contains="辅导老师资料", timeout=30)
    app.find(contains="小学数学", timeout=20)
    expect("GetTeacherInfoReq" in harness.server_requests(), "no tutor request")


FLOWS.append(Flow("a parent opens an analysis and a tutor's profile by their links",
                  a_parent_opens_an_analysis_and_a_tutors_profile_by_their_links, needs=SIGN_IN))


def a_teacher_publishes_homework_and_sees_it_in_the_list(harness):
    """teacher_wang opens the homework composer from the publish menu of the messages tab; he
    chooses a class, adds a line to the day's template and publishes; the homework list, loaded
    from the server, shows it on top."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(app.find("push button", "+", timeout=30))
    app.press(app.find("push button", "发作业", timeout=10))
    _compose_for_first_class(app, "Read chapter four aloud")
    app.press(app.find("push button", "布置", timeout=10))
    wait_for("the homework on the server", lambda: "PublishHomeworkReq" in harness.server_requests(), timeout=20)
    app.gone("text", "内容", timeout=20)
    wait_for("the list from the server", lambda: "GetHomeworkListReq" in harness.server_requests(), timeout=20)
    app.find(contains="Read chapter four aloud", timeout=20)


FLOWS.append(Flow("a teacher publishes homework and sees it in the list",
                  a_teacher_publishes_homework_and_sees_it_in_the_list, needs=SIGN_IN))


def a_teacher_opens_a_post_of_his_album(harness):
    """teacher_wang opens his album from the profile tab and a post of it: the detail shows the
    whole text, with no full-text row and no scope line."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[-1])
    app.press(app.find("list item", contains="相册", timeout=30))
    app.find(name="王老师的相册", timeout=15)
    app.click(app.settled([app.find("list item", contains="春游通知", timeout=20)])[0])
    app.find(name="详情", timeout=15)
    app.find(contains="谢谢大家的配合", timeout=20)
    expect(not app.find_all("push button", "全文"), "a full-text row in the detail: " + app.describe())
    expect(not app.find_all(contains="发布到"), "a scope line in the detail: " + app.describe())


FLOWS.append(Flow("a teacher opens a post of his album and reads it whole", a_teacher_opens_a_post_of_his_album,
                  needs=SIGN_IN))

# ---- Chat: badges that clear on reading, a history of whole pages, a chat from a contact, and a
# chat server that comes up after the program.

def chat_server_program():
    return os.environ.get("QKL_IMSERVER") or os.path.join(os.path.dirname(os.path.dirname(SERVER)), "imserver",
                                                          "qkl_imserver")


def chat_on_a_free_port(harness):
    """Points the configuration at a free chat port with nothing on it yet; returns the port and
    the chat password."""
    port = free_ports(1)[0]
    info = os.path.join(harness.resources, "Info.plist")
    with open(info) as f:
        text = f.read()
    password = re.search(r"<key>IMPassword</key>\s*<string>(.*?)</string>", text).group(1)
    with open(info, "w") as f:
        f.write(text.replace("<string>127.0.0.1:5222</string>", "<string>127.0.0.1:%d</string>" % port))
    return port, password


def launch_chat_server(harness, port, password):
    """The demo's chat server on `port`, waited for until it says it is ready, as scripts/run.sh
    waits for it."""
    output = open(os.path.join(harness.folder, "imserver-%d.log" % port), "w+")
    server = subprocess.Popen([chat_server_program(), "--port", str(port)], env=dict(os.environ, QKL_IM_PASSWORD=password),
                              stdout=output, stderr=subprocess.STDOUT)
    harness.processes.append(server)

    def ready():
        if server.poll() is not None:
            output.seek(0)
            raise Failure("the chat server stopped: " + output.read())
        output.seek(0)
        return "prosody on" in output.read()
    wait_for("the chat server", ready, timeout=90)


def chat_texts(port, password, sender, receiver, count):
    """`count` numbered texts ("第1条" ...) from `sender` to `receiver`, through the server's hook."""
    subprocess.run([chat_server_program(), "--port", str(port), "--texts", sender, receiver, str(count)],
                   env=dict(os.environ, QKL_IM_PASSWORD=password), check=True, capture_output=True, timeout=60)


def badge_of(node):
    """The count the badge of a row shows, "" without one: the row's description where the row
    draws its badge itself, else the name of the badge inside it."""
    try:
        if re.fullmatch(r"\d+\+?", node.description or ""):
            return node.description
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None or not child.getState().contains(pyatspi.STATE_SHOWING):
                continue
            if re.fullmatch(r"\d+\+?", child.name or ""):
                return child.name
            found = badge_of(child)
            if found:
                return found
    except Exception:
        pass
    return ""


def row_badge(app, contains):
    rows = app.find_all("list item", contains=contains)
    return badge_of(rows[0]) if rows else None


def reading_a_conversation_clears_its_badges(harness):
    """teacher_wang's chats fold into "聊天列表" with their unread count; opening 李妈妈's chat from
    the conversation list clears her row's badge, takes her two texts off the folded row's count,
    and once every chat is read the folded row and the messages tab's dot show nothing more."""
    port, password = chat_on_a_free_port(harness)
    launch_chat_server(harness, port, password)
    app, tabs = signed_in(harness, "teacher_wang")
    messages = app.find("list", "消息", timeout=30)
    app.scroll_to(messages, "list item", contains="聊天列表", timeout=60)
    total = wait_for("the unread chats counted on the folded row",
                     lambda: (row_badge(app, "聊天列表") or "").isdigit() and int(row_badge(app, "聊天列表")), timeout=60)
    app.press(app.find("list item", contains="聊天列表"))
    wait_for("李妈妈's two unread texts", lambda: row_badge(app, "李妈妈") == "2", timeout=30)
    app.press(app.find("list item", contains="李妈妈"))
    app.find(contains="祝孩子早日康复", timeout=30)
    app.press(app.find("push button", "返回", timeout=10))
    wait_for("李妈妈's badge to go", lambda: row_badge(app, "李妈妈") == "", timeout=15)
    # Every other unread chat read too.
    def unread_rows():
        return [row for row in app.find_all("list item") if badge_of(row)]
    for _ in range(10):
        # Back on the list, its rows are filled again and may move (the newest first): the badges
        # are read once it has settled, and a press that met a row on its way is made again.
        try:
            unread = wait_for("an unread chat", unread_rows, timeout=3)
        except Failure:
            break
        app.press(unread[0])
        try:
            app.find("text", "输入消息", timeout=10)
        except Failure:
            continue
        app.press(app.find("push button", "返回", timeout=10))
        app.gone("text", "输入消息", timeout=10)
    expect(not [row.name for row in app.find_all("list item") if badge_of(row)],
           "unread rows left: " + app.describe())
    app.press(app.find("push button", "返回", timeout=10))
    messages = app.find("list", "消息", timeout=10)
    wait_for("the folded row's count to go", lambda: row_badge(app, "聊天列表") == "", timeout=15)
    log("      the folded row counted %d unread texts before" % total)
    # The messages tab's dot goes with the last unread chat unless a service row has news.
    news = [row.name for row in app.find_all("list item") if badge_of(row)]
    if not news:
        wait_for("the messages tab's dot to go", lambda: not app.tabs()[0].description, timeout=15)
    else:
        log("      the tab's dot stays for the service rows %s" % news)


FLOWS.append(Flow("reading a conversation from the conversation list clears its badges and the tab's dot",
                  reading_a_conversation_clears_its_badges, needs=SIGN_IN))


def a_history_of_two_whole_pages_scrolls_to_its_top(harness):
    """张小明 sent teacher_wang exactly 40 texts: scrolled to the top, the chat shows the first,
    and the loading header goes instead of spinning on."""
    port, password = chat_on_a_free_port(harness)
    launch_chat_server(harness, port, password)
    chat_texts(port, password, "20021", "20001", 40)
    app, tabs = signed_in(harness, "teacher_wang")
    messages = app.find("list", "消息", timeout=30)
    app.press(app.scroll_to(messages, "list item", contains="聊天列表", timeout=60))
    row = wait_for("张小明's chat", lambda: (app.find_all("list item", contains="张小明")
                                            or app.find_all("list item", contains="20021") or [None])[0], timeout=30)
    app.press(row)
    app.find(contains="第40条", timeout=30)
    field = app.find("text", "输入消息", timeout=15)
    x, y = app.center(field)
    # Up to the top, and on at the top as a person does while the header spins.
    for _ in range(60):
        harness.xdotool("mousemove", x, y - 250, "click", 4)
        time.sleep(0.3)
        if app.find_all(name="第1条") and not app.find_all(name="正在加载更早的消息"):
            break
    app.find(name="第1条", timeout=15)
    app.gone(name="正在加载更早的消息", timeout=15)


FLOWS.append(Flow("a history of exactly 40 messages scrolls to its top and stops loading",
                  a_history_of_two_whole_pages_scrolls_to_its_top, needs=SIGN_IN))


def a_chat_from_a_contact_goes_back_to_the_messages_tab(harness):
    """From the messages tab's address book, 李妈妈's "发消息" opens her chat; Back from it lands
    on the messages tab, not on the contact screens."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.find("list item", contains="家庭作业", timeout=30)
    app.press(app.find("push button", "+", timeout=10))
    app.press(app.find("push button", "打电话", timeout=10))
    app.click(app.settled([app.find("list item", "三年级一班", timeout=30)])[0])
    app.find(name="三年级一班通讯录", timeout=15)
    app.click(app.settled([app.find(name="李妈妈", timeout=15)])[0])
    app.press(app.settled([app.find("push button", "发消息", timeout=30)])[0])
    app.find("text", "输入消息", timeout=15)
    app.press(app.find("push button", "返回", timeout=10))
    app.gone("text", "输入消息", timeout=10)
    app.find("list item", contains="家庭作业", timeout=10)
    expect(not app.find_all(name="三年级一班通讯录") and not app.find_all("push button", "发消息"),
           "Back went to the contact screens: " + app.describe())


FLOWS.append(Flow("a contact's 发消息 then Back lands on the messages tab", a_chat_from_a_contact_goes_back_to_the_messages_tab,
                  needs=SIGN_IN))


def a_chat_server_started_late_still_signs_the_user_in(harness):
    """The chat server comes up only after teacher_wang signed in: without signing in again, his
    chats arrive, without the offline mark."""
    port, password = chat_on_a_free_port(harness)
    app, tabs = signed_in(harness, "teacher_wang")
    app.find("list item", contains="家庭作业", timeout=30)
    time.sleep(5)  # the first chat sign-in has failed meanwhile
    launch_chat_server(harness, port, password)
    messages = app.find("list", "消息", timeout=10)

    def chats_online():
        rows = [row.name for row in app.find_all("list item") if any(n in (row.name or "") for n in ("聊天列表", "李妈妈", "管理员"))]
        if not rows:
            app.harness.xdotool("mousemove", *app.center(messages), "click", 5)
        return rows and all("[离线]" not in name for name in rows)
    wait_for("the chats signed in", chats_online, timeout=120, interval=1.0)


FLOWS.append(Flow("a chat server started after the program still signs the user in", a_chat_server_started_late_still_signs_the_user_in,
                  needs=SIGN_IN))


# -- The class circle and activities, finished: comment menus and the messages screen's pushes.

TEACHER_WANG = 20001


def a_comment_is_copied_through_its_menu(harness):
    """teacher_wang's class-circle tab shows his posts' comments; a context click on one offers
    its menu, whose "复制" puts the comment's text on the clipboard: pasted into the comment bar,
    it reads the comment."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[1])
    app.find(contains="春游通知", timeout=30)
    comment = app.scroll_to(app.find("list", timeout=10), contains="谢谢王老师的照片", timeout=60)
    comment = app.settled([comment])[0]
    x, y = app.center(comment)
    harness.xdotool("mousemove", x, y, "click", 3)
    # The menu takes the keyboard: its first item is "复制".
    time.sleep(2)
    harness.xdotool("key", "Down")
    time.sleep(0.5)
    harness.xdotool("key", "Return")
    time.sleep(1)
    app.press(app.find("push button", "评论", timeout=15))
    field = app.find("text", timeout=15)
    app.click(field)
    harness.xdotool("key", "ctrl+v")
    wait_for("the pasted comment", lambda: app.text_of(field) == "谢谢王老师的照片", timeout=15)


FLOWS.append(Flow("a comment is copied through its menu", a_comment_is_copied_through_its_menu, needs=SIGN_IN))


def a_new_message_push_reaches_the_open_messages_screen(harness):
    """teacher_wang opens his messages from his album; a push of new messages while they show is
    taken by the screen, which clears the count: back on the class-circle tab no unread row asks
    him to open them again."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(tabs[-1])
    app.press(app.find("list item", contains="相册", timeout=30))
    app.press(app.settled([app.find("push button", "消息", timeout=20)])[0])
    app.find(name="我的消息", timeout=15)
    wait_for("the messages from the server", lambda: "GetMyFeedListReq" in harness.server_requests(), timeout=30)
    app.find(contains="孩子们玩得真开心", timeout=30)
    wait_for("the push endpoint to know the device",
             lambda: harness.push(TEACHER_WANG, {"aps": {"alert": "你有新消息"}},
                                  {"key": "feed.newMyFeed", "type": 2, "value": "3"})["delivered"] > 0, timeout=20)
    time.sleep(3)
    app.press(tabs[1])
    app.find(contains="春游通知", timeout=30)
    time.sleep(2)
    expect(not app.find_all(contains="条新消息"), "the count of the push was left: " + app.describe())


FLOWS.append(Flow("a new-message push reaches the open messages screen",
                  a_new_message_push_reaches_the_open_messages_screen, needs=SIGN_IN))
# -- Contacts by class and the feedback conversation

def _back(app):
    """The navigation bar's back button (named "返回", or by its blank title)."""
    def button():
        found = app.find_all("push button", "返回") or app.find_all("push button", " ")
        return found[0] if found else None
    app.press(wait_for("a back button", button, timeout=10))


def a_teacher_opens_one_classs_contacts_and_a_contacts_details(harness):
    """teacher_wang opens the address book from the messages tab, one class's contacts by "按班级",
    and a contact's details page, all by taps."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(app.find("list item", contains="通讯录", timeout=30))
    app.press(app.find("push button", "按班级", timeout=15))
    app.find(contains="三年级一班", timeout=15)
    app.press(app.find("list item", "张小明", timeout=15))
    app.find(name="详细资料", timeout=15)
    app.find("list item", contains="相册", timeout=10)
    app.find("push button", "发消息", timeout=10)
    app.find("push button", "打电话", timeout=10)
    wait_for("the contact's latest photos", lambda: "GetUserLatestAlbumReq" in harness.server_requests(), timeout=15)


def _answer_the_system_notice(app):
    """The system notice comes 3 s after the window comes to the front; a person answers it."""
    try:
        app.press(app.find("push button", "知道了", timeout=15))
        app.gone("push button", "知道了", timeout=10)
    except Failure:
        pass


def a_person_sends_feedback_and_reads_the_supports_reply(harness):
    """parent_li writes to the support from the profile tab and goes back; the support's reply
    raises "new" on the feedback row, and the conversation then shows it."""
    app, tabs = signed_in(harness, "parent_li")
    _answer_the_system_notice(app)
    app.press(tabs[-1])
    app.press(app.find("list item", contains="产品意见反馈", timeout=30))
    app.find("list item", contains="小秘书", timeout=15)
    field = app.find("text", "请简要描述您的问题和建议...", timeout=10)
    app.type_into(field, "The homework photos upload slowly")
    harness.xdotool("key", "Return")
    app.find("list item", contains="The homework photos upload slowly", timeout=15)
    _back(app)
    app.gone("text", "请简要描述您的问题和建议...", timeout=10)
    app.find(name="new", timeout=60)
    app.press(app.find("list item", contains="产品意见反馈", timeout=10))
    app.find("list item", contains="我们已经收到", timeout=30)


FLOWS.append(Flow("a teacher opens one class's contact screen and a contact's details page by taps",
                  a_teacher_opens_one_classs_contacts_and_a_contacts_details, needs=SIGN_IN))
FLOWS.append(Flow("a person sends feedback and reads the support's reply with its badge",
                  a_person_sends_feedback_and_reads_the_supports_reply, needs=SIGN_IN))


# -- The review service reached by taps, the demo purchase, and a list that keeps its order.

def _answer_the_system_notice_if_shown(app):
    """The one-time system notice may come a few seconds after a start: answered when it shows."""
    try:
        app.press(app.find("push button", "知道了", timeout=5))
    except Failure:
        pass


def _photo_point(app, photo, x, y):
    """Where the point (`x`, `y`, fractions) of a 600 x 800 paper shows in the photo view
    `photo`, which fits the paper with its aspect kept."""
    box = photo.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    scale = min(box.width / 600.0, box.height / 800.0)
    left = box.x + (box.width - 600 * scale) / 2
    top = box.y + (box.height - 800 * scale) / 2
    return int(left + x * 600 * scale), int(top + y * 800 * scale)


def a_parent_reaches_the_review_service_by_taps_and_appeals_a_mark(harness):
    """parent_li taps 作业批改 on the messages tab and finds his reviewed homework; the finished one
    opens its papers, whose photo a tap enlarges; 错批反馈 shows the paper with its marks, a tap on a
    mark chooses it and 提交 sends it: "发送成功！"."""
    app, tabs = signed_in(harness, "parent_li")
    row = app.find("list item", contains="作业批改", timeout=30)
    _answer_the_system_notice_if_shown(app)
    app.press(row)
    app.press(app.find("list item", contains="批改完成", timeout=40))
    app.find("push button", "采纳", timeout=30)
    expect("GetHomeworkDetailReq" in harness.server_requests(), "no papers request")
    photo = app.find(name="批改照片", timeout=20)
    app.harness.xdotool("mousemove", *_photo_point(app, photo, 0.5, 0.42))
    app.harness.xdotool("click", 1)
    app.find("label", "1/2", timeout=20)
    app.harness.xdotool("key", "Escape")
    app.gone("label", "1/2", timeout=15)
    app.press(app.find("push button", "错批反馈", timeout=10))
    mark = app.find(name="第9001处批改", timeout=20)
    time.sleep(1)  # the photo settles into its place before its marks are tapped
    app.click(mark)
    app.press(app.find("push button", "提交", timeout=10))
    app.find(name="发送成功！", timeout=15)
    wait_for("the appeal on the server", lambda: "PostAnswerFeedbackReq" in harness.server_requests(), timeout=15)
    app.gone("push button", "提交", timeout=15)


FLOWS.append(Flow("a parent reaches the review service by taps, enlarges a paper and appeals a mark",
                  a_parent_reaches_the_review_service_by_taps_and_appeals_a_mark, needs=SIGN_IN))


def a_parent_buys_the_notice_service_and_reads_the_notices(harness):
    """parent_li has not opened the school-home service: the notice row shows the buy guide; its
    立即开通 opens the demo buy page, whose 立即开通 opens the service for him; back on the list,
    the notices are there."""
    app, tabs = signed_in(harness, "parent_li")
    row = app.find("list item", contains="班级通知", timeout=30)
    _answer_the_system_notice_if_shown(app)
    app.press(row)
    app.find(name="您尚未开通澜汀卡服务", timeout=30)
    app.press(app.find("push button", "立即开通", timeout=10))
    app.find("document web", timeout=90)
    lists = harness.server_requests().count("GetNoticeListByAPPReq")
    app.click(app.find("push button", "立即开通", timeout=60))
    app.find(contains="开通成功", timeout=30)
    wait_for("the list asked again", lambda: harness.server_requests().count("GetNoticeListByAPPReq") > lists, timeout=30)
    app.press(app.find("push button", "返回", timeout=10))
    app.find(contains="：明天带好美术用品", timeout=30)
    expect(not app.find_all(name="您尚未开通澜汀卡服务"), "the buy guide is still shown: " + app.describe())


FLOWS.append(Flow("a parent buys the notice service on the demo page and sees the notices",
                  a_parent_buys_the_notice_service_and_reads_the_notices, needs=SIGN_IN))


def _delay_next(harness, request, ms):
    """The development server answers the next `request` `ms` milliseconds late."""
    import urllib.request
    address = "http://127.0.0.1:%d/faults/delay?request=%s&ms=%d" % (harness.ports["message"], request, ms)
    with urllib.request.urlopen(urllib.request.Request(address, data=b"", method="POST"), timeout=5) as reply:
        expect(reply.status == 200, "the delay was refused")


def _pull_down(app, within):
    """A person's pull to refresh: a press near the list's top, dragged 250 points down, let go."""
    box = within.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x, y = box.x + box.width // 2, box.y + 30
    app.harness.xdotool("mousemove", x, y, "mousedown", 1)
    for step in range(1, 26):
        app.harness.xdotool("mousemove", x, y + 10 * step)
        time.sleep(0.02)
    app.harness.xdotool("mouseup", 1)


def _top_rows(app, count=3):
    """The names of the rows the list shows first, top down (the tree keeps reused rows in any
    order)."""
    rows = app.find_all("list item")
    rows.sort(key=lambda node: node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y)
    return [node.name for node in rows][:count]


def a_teacher_refreshes_during_a_slow_load_more_and_the_list_keeps_its_order(harness):
    """teacher_wang's homework list: a scroll to the end asks for the next page, which the
    server answers late; a pull to refresh meanwhile, answered later still. The late next page
    belongs to the list the refresh replaced: the list is the first page in its order."""
    app, tabs = signed_in(harness, "teacher_wang")
    app.press(app.find("list item", contains="家庭作业", timeout=30))
    wait_for("the first page", lambda: "GetHomeworkListReq" in harness.server_requests(), timeout=30)
    homework = app.find("list", timeout=30)
    app.find("push button", "查看反馈", timeout=30)
    x, y = app.center(homework)
    for _ in range(20):
        app.harness.xdotool("mousemove", x, y, "click", 4)
    time.sleep(0.5)
    top = _top_rows(app)
    expect(top, "no rows: " + app.describe())
    _delay_next(harness, "GetHomeworkListReq", 12000)
    _delay_next(harness, "GetHomeworkListReq", 16000)
    for _ in range(40):
        app.harness.xdotool("mousemove", x, y, "click", 5)
    wait_for("the next page asked", lambda: harness.server_requests().count("GetHomeworkListReq") >= 2, timeout=20)
    # A pull that a loaded desktop lets slip is pulled again, as a person would.
    for attempt in range(3):
        for _ in range(60):
            app.harness.xdotool("mousemove", x, y, "click", 4)
        time.sleep(0.5)
        _pull_down(app, homework)
        try:
            wait_for("the refresh asked", lambda: harness.server_requests().count("GetHomeworkListReq") >= 3, timeout=3)
            break
        except Failure:
            if attempt == 2:
                raise
    time.sleep(18)  # both late replies are in
    for _ in range(60):
        app.harness.xdotool("mousemove", x, y, "click", 4)
    time.sleep(0.5)
    expect(_top_rows(app) == top, "the list's top changed: %s, was %s" % (_top_rows(app), top))


FLOWS.append(Flow("a teacher pulls to refresh during a slow load-more and the list keeps its order",
                  a_teacher_refreshes_during_a_slow_load_more_and_the_list_keeps_its_order, needs=SIGN_IN))


# -- the shell: a role's classes after a switch, and a double click


def _behaviour_page(app):
    """Opens the behaviour reports from the messages tab's "在校表现" row."""
    app.press(app.tabs()[0])
    app.press(app.settled([app.find("list item", contains="在校表现", timeout=30)])[0])


def a_switch_to_the_parent_lists_the_parents_classes_only(harness):
    """teacher_wang's behaviour reports show his first class in the title's class picker; switched
    to his parent role, the same row opens his child's reports (王小刚 of 三年级二班), with nothing
    of the teacher's classes."""
    app, tabs = signed_in(harness, "teacher_wang")
    _behaviour_page(app)
    app.find(contains="三年级一班", timeout=30)
    app.press(app.find("push button", "返回", timeout=10))
    app.press(app.tabs()[-1])
    app.press(app.find("push button", "角色切换", timeout=15))
    app.press(app.settled([app.find("list item", contains="家长", timeout=15)])[0])
    wait_for("the parent's role", lambda: "SwitchUserReq" in harness.server_requests(), timeout=15)
    app.find("push button", "角色切换", timeout=15)
    _behaviour_page(app)
    app.find(contains="王小刚的在校表现", timeout=30)
    time.sleep(1)
    expect(not app.find_all(contains="三年级一班"), "the teacher's class after the switch: " + app.describe())


FLOWS.append(Flow("a teacher switches to the parent role and the class picker lists the parent's classes only",
                  a_switch_to_the_parent_lists_the_parents_classes_only, needs=SIGN_IN))


def a_double_click_on_a_row_opens_one_screen(harness):
    """A double click on a class of the address book opens that class's contacts and nothing
    more: its second click taps no row of the page it opened."""
    app = signed_in_with_link(harness, "teacher_wang", "qkl://addressbook")
    row = app.settled([app.find(name="三年级一班", timeout=30)])[0]
    x, y = app.center(row)
    harness.xdotool("mousemove", x, y, "click", "--repeat", 2, "--delay", 120, 1)
    app.find(name="三年级一班通讯录", timeout=15)
    time.sleep(2)
    expect("GetUserProfileInfoReq" not in harness.server_requests(),
           "the second click opened a person's particulars: " + app.describe())
    expect(not app.find_all("label", "个人资料"), "a second screen opened: " + app.describe())
    # One press of the back button returns to the address book.
    app.press(app.find("push button", "返回", timeout=10))
    app.gone(name="三年级一班通讯录", timeout=10)
    app.find(name="三年级一班", timeout=10)


FLOWS.append(Flow("a double click on a row opens one screen", a_double_click_on_a_row_opens_one_screen,
                  needs=SIGN_IN))

def _refuse_storage_puts(harness, count):
    """The object storage answers the next `count` uploads with 403 (0: accepts again)."""
    request = urllib.request.Request("http://127.0.0.1:%d/_faults/puts?count=%d&status=403" %
                                     (harness.ports["storage"], count), data=b"", method="POST")
    with urllib.request.urlopen(request, timeout=5) as reply:
        expect(reply.status == 204, "the storage did not take the fault: %d" % reply.status)


def _parent_in_the_activity_from_the_circle(harness):
    """parent_li opens the running activity 7 by the shared-link row of a post in his class-circle
    tab: the activity is pushed in the tab, and going back returns to it."""
    app, tabs = signed_in(harness, "parent_li")
    app.find(name="系统通知", timeout=30)
    app.press(app.find("push button", "知道了", timeout=10))
    app.press(tabs[1])
    app.find(contains="春游通知", timeout=30)
    circle = app.find("list", "班级圈动态", timeout=10)
    app.scroll_to(circle, contains="亲子阅读月活动", timeout=60)
    # A row just come into the tree may still stand under the tab bar: rolled on until it is clear.
    bar = app.find("page tab list", timeout=10).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    for _ in range(10):
        share = app.settled([app.find(contains="亲子阅读月活动", timeout=10)])[0]
        if app.center(share)[1] < bar.y - 30:
            break
        x, y = app.center(circle)
        harness.xdotool("mousemove", x, y, "click", 5)
        time.sleep(0.5)
    app.click(share)
    app.find("push button", "立即参加", timeout=30)
    return app, tabs


def _join_with_a_post(harness, app, text, picture=None):
    """Writes a post for the open activity through "立即参加", with `picture` when given."""
    _press_settled(app, "push button", "立即参加", 20)
    app.type_into(app.find("text", "动态内容", timeout=15), text)
    if picture:
        # The photo strip starts with its add cell alone: a square as high as the strip.
        strip = app.find(name="图片", timeout=10)
        extents = strip.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        side = extents.height
        harness.xdotool("mousemove", extents.x + side // 2, extents.y + side // 2, "click", 1)
        app.press(app.find("push button", "从相册选取", timeout=10))
        pick_file(app, picture)
        wait_for("the photo in the strip", lambda: app.find(name="图片").queryComponent().getExtents(
            pyatspi.DESKTOP_COORDS).height != side or len([n for n in app.nodes() if _inside(n, strip)]) > 3, timeout=15)
    app.press(app.find("push button", "发布", timeout=10))


def _post_near_the_top(harness, app, text, button, timeout):
    """Waits for `button` on the post showing `text`, rolling the wheel over the post until its
    text stands near the window's top: a full-width photo puts the post's action row below the
    fold."""
    words = harness.xdotool("getwindowgeometry", app.window_id())
    top = int(words[words.index("Position:") + 1].split(",")[1])

    def probe():
        buttons = app.find_all("push button", button)
        if buttons:
            return buttons[0]
        nodes = app.find_all(contains=text)
        if nodes:
            extents = nodes[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            if extents.y > top + 160:
                harness.xdotool("mousemove", extents.x + extents.width // 2, extents.y + extents.height // 2, "click", 5)
        return None
    return wait_for("push button %r on the post %r" % (button, text), probe, timeout=timeout, interval=0.5)


def _resend_refused_post(harness, app, text):
    """The post `text`, failed because the storage refused its photo, has not reached the server;
    the storage accepts again, the post is resent from its row and becomes an ordinary post."""
    expect("PostFeedReq" not in harness.server_requests(), "a post without its photo reached the server")
    _refuse_storage_puts(harness, 0)
    _press_settled(app, "push button", "重新发送", 10)
    wait_for("the post on the server", lambda: "PostFeedReq" in harness.server_requests(), timeout=60)
    wait_for("the row to be an ordinary post",
             lambda: not app.find_all(contains="发送失败") and not app.find_all(contains="发送中") and
             not app.find_all("push button", "重新发送"), timeout=30)
    app.find(contains=text, timeout=10)


def a_refused_activity_post_is_resent_from_its_row(harness):
    """parent_li joins the running activity with a post with a photo while the object storage
    refuses every upload: the queue gives the post up and its row offers "重新发送" in place of
    its like and comment buttons. Once the storage accepts again, "重新发送" sends it, and the row
    is an ordinary post."""
    picture = os.path.join(harness.folder, "joined.png")
    write_picture(picture)
    app, tabs = _parent_in_the_activity_from_the_circle(harness)
    _refuse_storage_puts(harness, 1000)
    _join_with_a_post(harness, app, "Refused 42", picture)
    app.find(contains="Refused 42", timeout=30)
    _post_near_the_top(harness, app, "Refused 42", "重新发送", timeout=120)
    _resend_refused_post(harness, app, "Refused 42")


FLOWS.append(Flow("a parent's activity post that the object storage refuses shows as failed and is resent from its row",
                  a_refused_activity_post_is_resent_from_its_row, needs=SIGN_IN))


def _like_line_below(app, text, name):
    """Whether a like line naming `name` stands between the row of `text` and the next post's
    header below it, by their places on the screen (the tree keeps rows in no screen order)."""
    rows = [(node, node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).y) for node in app.find_all("list item")]
    tops = [y for node, y in rows if text in (node.name or "")]
    if not tops:
        return False
    top = tops[0]
    bottom = min([y for node, y in rows if "发布到" in (node.name or "") and y > top] or [1 << 30])
    return any(top < y < bottom and name in (node.name or "").split("，") for node, y in rows)


def a_like_in_the_activity_shows_in_the_circle(harness):
    """parent_li joins the running activity, opened from his class-circle tab, with a post and
    likes it in the activity; back on the tab, the post's row names him in its like line."""
    app, tabs = _parent_in_the_activity_from_the_circle(harness)
    _join_with_a_post(harness, app, "Liked 42")
    wait_for("the post on the server", lambda: "PostFeedReq" in harness.server_requests(), timeout=60)
    app.find(contains="Liked 42", timeout=30)
    time.sleep(2)
    # The post's own like button is the first after its text.
    def like_button():
        nodes = app.nodes()
        at = next((i for i, node in enumerate(nodes) if "Liked 42" in (node.name or "")), None)
        if at is None:
            return None
        return next((node for node in nodes[at:] if node.getRoleName() == "push button" and node.name == "赞"), None)
    app.press(app.settled([wait_for("the post's like button", like_button, timeout=15)])[0])
    wait_for("the like on the server", lambda: "PostFeedActionReq" in harness.server_requests(), timeout=30)
    _back(app)
    # The tab is where he left it, at the shared post: rolled back up to the newest.
    circle = app.find("list", "班级圈动态", timeout=30)
    def rolled_up():
        if app.find_all(contains="Liked 42"):
            return True
        x, y = app.center(circle)
        harness.xdotool("mousemove", x, y, "click", "--repeat", 3, "--delay", 30, 4)
        return False
    wait_for("the post at the top of the tab", rolled_up, timeout=60, interval=0.5)
    try:
        wait_for("the like line naming 李妈妈 on the post's row",
                 lambda: _like_line_below(app, "Liked 42", "李妈妈"), timeout=20)
    except Failure:
        raise Failure("no like line naming 李妈妈 on the post's row; the tree shows:\n" + app.describe())


FLOWS.append(Flow("a like in the activity detail shows in the class circle's row of the same post",
                  a_like_in_the_activity_shows_in_the_circle, needs=SIGN_IN))



def a_refused_activity_post_stays_failed_after_a_restart(harness):
    """parent_li's activity post with a photo that the object storage refuses is given up; qkl
    quit and started again over the same user data shows it on the activity still failed, with
    "重新发送" and "删除" on its row and not as sending, and "重新发送" there sends it once the
    storage accepts again."""
    picture = os.path.join(harness.folder, "restarted.png")
    write_picture(picture)
    app, tabs = _parent_in_the_activity_from_the_circle(harness)
    _refuse_storage_puts(harness, 1000)
    _join_with_a_post(harness, app, "Restarted 42", picture)
    app.find(contains="Restarted 42", timeout=30)
    _post_near_the_top(harness, app, "Restarted 42", "重新发送", timeout=120)
    folder = app.data_folder
    harness.stop_app()
    app = harness.start_app(folder, link="qkl://activity?activityId=7")
    app.find(contains="Restarted 42", timeout=60)
    resend = app.settled([_post_near_the_top(harness, app, "Restarted 42", "重新发送", timeout=60)])[0]
    expect(not app.find_all(contains="发送中"), "the given-up post shows as sending after the restart: " + app.describe())
    # The failed post's own action row holds its delete beside the resend.
    row_y = app.center(resend)[1]
    expect(any(abs(app.center(node)[1] - row_y) < 8 for node in app.find_all("push button", "删除")),
           "no delete on the failed post's action row: " + app.describe())
    _resend_refused_post(harness, app, "Restarted 42")


FLOWS.append(Flow("a refused activity post is still failed after a restart and is resent from its row",
                  a_refused_activity_post_stays_failed_after_a_restart, needs=SIGN_IN))


if __name__ == "__main__":
    run(FLOWS)
