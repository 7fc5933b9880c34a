<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AddressRow</name>
    <message>
        <source>地址栏：</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>输入网址后按回车键转到（Ctrl+L 进入地址栏）</source>
        <translation>Type an address and press Enter to go there (Ctrl+L reaches the address bar)</translation>
    </message>
    <message>
        <source>转到</source>
        <translation>Go</translation>
    </message>
    <message>
        <source>在当前网页标签中打开地址栏的网址</source>
        <translation>Open the address in the current tab</translation>
    </message>
    <message>
        <source>设为软件主页</source>
        <translation>Set as home</translation>
    </message>
    <message>
        <source>打开地址栏的网址，并在启动时打开它</source>
        <translation>Open the address, and open it at every start</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>To tray</translation>
    </message>
    <message>
        <source>隐藏窗口，软件在托盘中继续工作</source>
        <translation>Hide the window; the program keeps working in the tray</translation>
    </message>
</context>
<context>
    <name>CheckDialog</name>
    <message>
        <source>检查门户</source>
        <translation>Check portal</translation>
    </message>
    <message>
        <source>未完成课程（自动换课1）</source>
        <translation>Unfinished courses (Auto 1)</translation>
    </message>
    <message>
        <source>第 %1 个专题班（自动换课2）</source>
        <translation>Special class %1 (Auto 2)</translation>
    </message>
    <message>
        <source>开始检查</source>
        <translation>Start the check</translation>
    </message>
    <message>
        <source>像自动学习一样走一遍学习网站：登陆，点“未完成课程”或“我的专题班”，打开一门课程的播放器，看进度是否走动，然后关闭播放器。哪一步找不到需要的东西，就把那个网页的分析写入数据文件夹。</source>
        <translation>Walks the learning portal as an unattended study would: logs in, clicks “未完成课程” or “我的专题班”, opens one course&apos;s player, watches whether the progress moves, then closes the player. Where a step does not find what it needs, the analysis of that page is written to the data folder.</translation>
    </message>
    <message>
        <source>步骤</source>
        <translation>Step</translation>
    </message>
    <message>
        <source>期望</source>
        <translation>Expected</translation>
    </message>
    <message>
        <source>找到</source>
        <translation>Found</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>网页分析</source>
        <translation>Page analysis</translation>
    </message>
    <message>
        <source>打开网页分析所在的文件夹</source>
        <translation>Open the folder with the page analyses</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>学员：</source>
        <translation>Learner:</translation>
    </message>
    <message>
        <source>检查：</source>
        <translation>Check:</translation>
    </message>
    <message>
        <source>系统中没有任何学员：请先通过“学员管理”增加学员。</source>
        <translation>There are no learners yet: add one in “Learners” first.</translation>
    </message>
    <message>
        <source>未检查：前面的步骤失败了</source>
        <translation>not checked: an earlier step failed</translation>
    </message>
    <message>
        <source>正在检查，请稍候……</source>
        <translation>Checking, please wait…</translation>
    </message>
    <message>
        <source>取消检查</source>
        <translation>Cancel check</translation>
    </message>
    <message>
        <source>正在取消检查：当前这一步结束后停止……</source>
        <translation>Cancelling the check: it stops when the current step ends…</translation>
    </message>
    <message>
        <source>未检查：检查已取消</source>
        <translation>not checked: the check was cancelled</translation>
    </message>
</context>
<context>
    <name>CourseSelectDialog</name>
    <message>
        <source>自动换课程</source>
        <translation>Auto-switch courses</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>全选 </source>
        <translation>Select all </translation>
    </message>
    <message>
        <source>(您可以全选，超过规定学习时间的课软件会跳过)</source>
        <translation>(You may select all: courses past their required study time are skipped)</translation>
    </message>
    <message>
        <source>请选择您要自动换课学习的所有课程：</source>
        <translation>Choose every course to study with auto-switching:</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>使用教程</source>
        <translation>Help</translation>
    </message>
</context>
<context>
    <name>HistoryChart</name>
    <message>
        <source>学习进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>Minutes</translation>
    </message>
    <message>
        <source>进度 %</source>
        <translation>Progress %</translation>
    </message>
    <message>
        <source>时间（时:分）</source>
        <translation>Time (h:mm)</translation>
    </message>
</context>
<context>
    <name>LearnerDialog</name>
    <message>
        <source>学员管理</source>
        <translation>Learners</translation>
    </message>
    <message>
        <source>新增学员</source>
        <translation>Add learner</translation>
    </message>
    <message>
        <source>修改学员</source>
        <translation>Change learner</translation>
    </message>
    <message>
        <source>删除学员</source>
        <translation>Remove learner</translation>
    </message>
    <message>
        <source>(完成操作后，点“关闭”按钮）</source>
        <translation>(When you are done, press &quot;Close&quot;)</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>每门课程要求学习时间：</source>
        <translation>Required time per course:</translation>
    </message>
    <message>
        <source>输入要新增加的学员学习信息：</source>
        <translation>Details of the new learner:</translation>
    </message>
    <message>
        <source>学员姓名：</source>
        <translation>Learner name:</translation>
    </message>
    <message>
        <source>学员代号，用于在一键登陆时区分不同学员</source>
        <translation>A name of your choice that tells the learners apart at login</translation>
    </message>
    <message>
        <source>(只是个代号，软件中的学员姓名不能重复)</source>
        <translation>(just a label; no two learners share a name)</translation>
    </message>
    <message>
        <source>登陆网址：</source>
        <translation>Login address:</translation>
    </message>
    <message>
        <source>你正常学习时的登陆网址（即登陆前有登陆口的那个网址）</source>
        <translation>The address you log in at when you study (the page with the login form)</translation>
    </message>
    <message>
        <source>(平时学习时有输入帐号密码即有登陆口时的网址）</source>
        <translation>(the page where you type your account and password)</translation>
    </message>
    <message>
        <source>登陆帐号：</source>
        <translation>Account:</translation>
    </message>
    <message>
        <source>正常学习要输入的登陆帐号（即登陆时的用户名）</source>
        <translation>The account you log in with (the user name)</translation>
    </message>
    <message>
        <source>(平时学习时输入的学习帐号或用户名）</source>
        <translation>(the account or user name you study with)</translation>
    </message>
    <message>
        <source>登陆密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>正常学习时要输入的登陆密码</source>
        <translation>The password you log in with</translation>
    </message>
    <message>
        <source>(平时学习时输入的学习密码）</source>
        <translation>(the password you study with)</translation>
    </message>
    <message>
        <source>(根据您的学习要求设每门课学习时间）</source>
        <translation>(the study time each course requires of you)</translation>
    </message>
    <message>
        <source>增加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>(输入学员信息后，点“增加”按钮）</source>
        <translation>(Fill in the details, then press &quot;Add&quot;)</translation>
    </message>
    <message>
        <source>选择要修改的学员:</source>
        <translation>Learner to change:</translation>
    </message>
    <message>
        <source>已存在的学员：</source>
        <translation>Learner:</translation>
    </message>
    <message>
        <source>在新窗口中学习</source>
        <translation>Study in a new window</translation>
    </message>
    <message>
        <source>在单独的窗口中登陆这位学员并学习，与其他学员互不影响</source>
        <translation>Log this learner in and study in a window of its own, apart from the other learners</translation>
    </message>
    <message>
        <source>当前学员信息修改为：</source>
        <translation>Change the details to:</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>选择要修改的学员，修改学员信息后，</source>
        <translation>Choose the learner, change the details,</translation>
    </message>
    <message>
        <source>点“修改”按钮</source>
        <translation>then press &quot;Change&quot;</translation>
    </message>
    <message>
        <source>选择要删除的学员：</source>
        <translation>Learner to remove:</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
</context>
<context>
    <name>Log</name>
    <message>
        <source>软件等待网页显示，软件暂停%1毫秒！</source>
        <translation>Waiting for the page to show: pausing %1 ms.</translation>
    </message>
    <message>
        <source>自动登陆失败！原因：系统连接数据库时出错!</source>
        <translation>Automatic login failed: the learner database could not be opened.</translation>
    </message>
    <message>
        <source>自动重新登陆失败！原因：没有通过“一键登陆”选择学员，软件不知道用哪个帐号重新登陆。</source>
        <translation>Automatic re-login failed: no learner was chosen with &quot;Login&quot;, so the program does not know which account to log in again.</translation>
    </message>
    <message>
        <source>自动登陆中，请耐心等候！正在打开您的学习登陆网页，有点慢。</source>
        <translation>Logging in, please wait: opening your login page, which can be slow.</translation>
    </message>
    <message>
        <source>自动登陆失败！原因：网络出错，请检查网络！</source>
        <translation>Automatic login failed: network error. Please check the network.</translation>
    </message>
    <message>
        <source>一键登陆出现异常出错，自动登陆失败！</source>
        <translation>One-click login hit an unexpected error: automatic login failed.</translation>
    </message>
    <message>
        <source>自动登陆中，请耐心等候！正在自动填写您的帐号、密码及自动获取验证码。</source>
        <translation>Logging in, please wait: filling in your account, password and captcha.</translation>
    </message>
    <message>
        <source>第一次自动登陆失败！正在尝试第2次自动登陆，请耐心等候。</source>
        <translation>The first login attempt failed. Trying a second time, please wait.</translation>
    </message>
    <message>
        <source>自动登陆失败！提交登陆后的页面既没有登陆口，也没有显示登陆的用户，可能是网站出错，请稍后再试。错误代号：1-8</source>
        <translation>Automatic login failed: after submitting, the page shows neither a login form nor a logged-in user. The site may be having trouble; please try again later. Error code: 1-8</translation>
    </message>
    <message>
        <source>自动登陆失败！没有进入课程列表，可能原因：“学员管理”中的学员信息不对或软件识别出的验证码不对， 错误代号：1-7</source>
        <translation>Automatic login failed: the course list was not reached. The learner details in &quot;Learners&quot; may be wrong, or the captcha was misread. Error code: 1-7</translation>
    </message>
    <message>
        <source>找不到登陆口！！！！！自动登陆失败！。可能的原因：系统中学员：%1  的登陆网址不是%2的登陆前有登陆口的那个网址 或有学员帐号已在软件中登陆。错误代号：1-1</source>
        <translation>No login form found: automatic login failed. Possible causes: the login address of learner %1 is not the %2 page with the login form, or an account is already logged in in the program. Error code: 1-1</translation>
    </message>
    <message>
        <source>连接数据库出错!</source>
        <translation>Could not open the learner database!</translation>
    </message>
    <message>
        <source>系统中没有任何学员的学员信息！！！！！！！！！
请先通过“学员管理”增加学员信息，之后再用一键登陆功能。</source>
        <translation>There are no learners yet!
Add a learner in &quot;Learners&quot; first, then use &quot;Login&quot;.</translation>
    </message>
    <message>
        <source>系统中没有任何学员的学员信息！！！！！！
请通过“学员管理”增加学员之后再使用此功能。</source>
        <translation>There are no learners yet!
Add a learner in &quot;Learners&quot; before using this.</translation>
    </message>
    <message>
        <source>正在自动登陆，请稍候！</source>
        <translation>Logging in, please wait.</translation>
    </message>
    <message>
        <source>登陆成功！请选择课程学习（或用自动换课功能学习）。若网页中没有显示登陆成功，则检查一下“学员管理”的学员信息是否正确。</source>
        <translation>Logged in. Choose a course to study (or use auto-switching). If the page does not show you as logged in, check the learner details in &quot;Learners&quot;.</translation>
    </message>
    <message>
        <source>一键自动登陆失败！请根据软件下方状态栏中的提示查找原因。</source>
        <translation>One-click login failed. The status bar at the bottom says why.</translation>
    </message>
    <message>
        <source>系统将进入“我的专题班“，请耐心等待。</source>
        <translation>Opening &quot;My special classes&quot;, please wait.</translation>
    </message>
    <message>
        <source>系统将进入“我的专题班“，</source>
        <translation>Opening &quot;My special classes&quot;. </translation>
    </message>
    <message>
        <source>软件暂停10秒，请耐心等候。</source>
        <translation>Pausing 10 seconds, please wait.</translation>
    </message>
    <message>
        <source>学习进度没有增加，软件尝试关闭并重新进入学习。</source>
        <translation>The progress has not risen: closing the course and opening it again.</translation>
    </message>
    <message>
        <source>请您先选择要自动换课学习的课程！</source>
        <translation>Please choose the courses to study first!</translation>
    </message>
    <message>
        <source>自动选择课程学习失败。</source>
        <translation>Could not open a course to study.</translation>
    </message>
    <message>
        <source>您选择的是第%1个专题班，但“我的专题班”页面只列出了%2个专题班。请重新点“自动换课2”，选择页面上列出的专题班。</source>
        <translation>You chose special class %1, but &quot;My special classes&quot; lists only %2. Press &quot;Auto 2&quot; again and choose a class the page lists.</translation>
    </message>
    <message>
        <source>读取“我的专题班”课程相关信息失败。第一个网页标签必须在有课程列表的页面（看看教程），之后再使用此功能。</source>
        <translation>Could not read the courses of &quot;My special classes&quot;. The first tab must show the course list (see the help) before you use this.</translation>
    </message>
    <message>
        <source>没有课程可学习！</source>
        <translation>There is no course to study!</translation>
    </message>
    <message>
        <source>您选定的所有课都已全部到100%</source>
        <translation>All the courses you chose are at 100%</translation>
    </message>
    <message>
        <source>您选定的所有课都已全部到100%。</source>
        <translation>All the courses you chose are at 100%.</translation>
    </message>
    <message>
        <source>您已取消了自动换课模式。</source>
        <translation>You cancelled auto-switching.</translation>
    </message>
    <message>
        <source>学习专题班课程时读取课程列表失败。</source>
        <translation>Could not read the course list of the special class.</translation>
    </message>
    <message>
        <source>课程未完，继续学习。</source>
        <translation>The course is not finished yet: studying on.</translation>
    </message>
    <message>
        <source>学习进度没有增加，软件尝试关闭并重新进入学习失败,等待下一次尝试换课。</source>
        <translation>The progress has not risen and reopening the course failed; trying again at the next switch.</translation>
    </message>
    <message>
        <source>学习进度没有增加，软件尝试关闭并重新进入学习成功。</source>
        <translation>The progress had not risen: the course was closed and opened again.</translation>
    </message>
    <message>
        <source>帐号被退出前学习专题班，重新登陆后自动进入专题班，</source>
        <translation>The account was studying a special class before it was logged out; going back to the class after logging in. </translation>
    </message>
    <message>
        <source>快速换课：当前课程已学完，立即刷新选课页面换课。</source>
        <translation>Quick switch: the current course is finished; reloading the course list to switch now.</translation>
    </message>
    <message>
        <source>快速换课：学习进度长时间没有增加，立即刷新选课页面重新进入学习。</source>
        <translation>Quick switch: the progress has stood still too long; reloading the course list to reopen the course.</translation>
    </message>
    <message>
        <source>快速换课：用户已被退出，立即刷新选课页面重新登陆。</source>
        <translation>Quick switch: the user was logged out; reloading the course list to log in again.</translation>
    </message>
    <message>
        <source>课程页面已连续%1分钟读不到课程（网络或网站出错），停止挂机。</source>
        <translation>No course could be read for %1 minutes (network or site error): study stopped.</translation>
    </message>
    <message>
        <source>刷新第一页面的选课页面，暂停60秒，请耐心等候。</source>
        <translation>Reloading the course list in the first tab: pausing 60 seconds, please wait.</translation>
    </message>
    <message>
        <source>用户被退出，软件尝试重新自动登陆，请耐心等候。</source>
        <translation>The user was logged out: logging in again, please wait.</translation>
    </message>
    <message>
        <source>用户被退出，软件尝试重新自动登陆失败。等待下一次自动登陆。</source>
        <translation>The user was logged out and logging in again failed. Trying again next time.</translation>
    </message>
    <message>
        <source>当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面。</source>
        <translation>This page is not the &quot;Unfinished courses&quot; list. Please open the course list first.</translation>
    </message>
    <message>
        <source>当前页面没有在“未完成课程”选择的页面，请先进入有课程选择的页面，再使用自动换课功能。</source>
        <translation>This page is not the &quot;Unfinished courses&quot; list. Please open the course list first, then start auto-switching.</translation>
    </message>
    <message>
        <source>系统已进入自动换课1学习所有“未完成课程”的模式。</source>
        <translation>Auto-switch 1 started: studying all &quot;Unfinished courses&quot;.</translation>
    </message>
    <message>
        <source>当前页面没有在有课程选择的页面，请先进入有课程选择的页面。</source>
        <translation>This page has no course list. Please open the course list first.</translation>
    </message>
    <message>
        <source>当前页面没有在有课程选择的页面，请先进入有课程选择的页面，再使用自动换课功能。</source>
        <translation>This page has no course list. Please open the course list first, then start auto-switching.</translation>
    </message>
    <message>
        <source>当前“未完成课程”中没有课程要学习，请查一下是不是全部学完了。</source>
        <translation>&quot;Unfinished courses&quot; lists nothing to study. Check whether everything is finished.</translation>
    </message>
    <message>
        <source>刷新后的页面不是课程列表（网络或网站出错），等待下一次自动换课。</source>
        <translation>The reloaded page is not the course list (network or site error); waiting for the next switch.</translation>
    </message>
    <message>
        <source>自动换课时刷新读取课程信息出现异常出错。等待下一次自动换课。</source>
        <translation>Reading the course list while switching hit an unexpected error. Waiting for the next switch.</translation>
    </message>
    <message>
        <source>继续学习中。</source>
        <translation>Studying on.</translation>
    </message>
    <message>
        <source>开始自动换课。</source>
        <translation>Switching courses.</translation>
    </message>
    <message>
        <source>自动换课成功。</source>
        <translation>Switched courses.</translation>
    </message>
    <message>
        <source>自动换课出现异常错误，自动换课失败。等待下一次自动换课</source>
        <translation>Switching courses hit an unexpected error and failed. Waiting for the next switch</translation>
    </message>
    <message>
        <source>已经是最后一门课程了，自动换课程失败！</source>
        <translation>This is the last course already: no course to switch to!</translation>
    </message>
    <message>
        <source>已超过规定学习时间，停止挂机。</source>
        <translation>The required study time is over: study stopped.</translation>
    </message>
    <message>
        <source>用户被退出，软件重新自动登陆成功，</source>
        <translation>The user was logged out and logged in again. </translation>
    </message>
    <message>
        <source>请输入网址！</source>
        <translation>Please enter an address!</translation>
    </message>
    <message>
        <source>软件正在自动学习。退出将停止学习，确定要退出吗？</source>
        <translation>The program is studying. Quitting stops the study. Quit anyway?</translation>
    </message>
    <message>
        <source>学习门户主机必须是主机名或IP地址，可带 :端口（例如 portal.veltrano.example 或 127.0.0.1:8080），不能带 http:// 或路径。</source>
        <translation>The portal host must be a host name or IP address with an optional :port (for example portal.veltrano.example or 127.0.0.1:8080), without http:// or a path.</translation>
    </message>
    <message>
        <source>更新检查主机必须是主机名或IP地址，可带 :端口，不能带 http:// 或路径；留空则不检查更新。</source>
        <translation>The update host must be a host name or IP address with an optional :port, without http:// or a path; leave it empty for no update check.</translation>
    </message>
    <message>
        <source>作者主页必须是以 http:// 或 https:// 开头的完整网址，或留空。</source>
        <translation>The maker&apos;s page must be a full address starting with http:// or https://, or empty.</translation>
    </message>
    <message>
        <source>放弃时间必须是 %1 到 %2 之间的整数（分钟）。</source>
        <translation>The give-up time must be a whole number of minutes from %1 to %2.</translation>
    </message>
    <message>
        <source>通知前的分钟数必须是 %1 到 %2 之间的整数。</source>
        <translation>The minutes before the notice must be a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>无法写入设置文件 %1，设置没有保存。</source>
        <translation>Cannot write the settings file %1: the settings were not saved.</translation>
    </message>
    <message>
        <source>设置已保存。学习和通知设置已经生效；网址和语言的改动在下次启动时生效。</source>
        <translation>Settings saved. The study and notice settings apply now; address and language changes apply at the next start.</translation>
    </message>
    <message>
        <source>设置已保存，已经生效。</source>
        <translation>Settings saved and applied.</translation>
    </message>
    <message>
        <source>桌面密钥环没有接受新的密钥（%1），学员密码仍按原样保存。</source>
        <translation>The desktop keyring did not take the new key (%1); the learner passwords are kept as they were.</translation>
    </message>
    <message>
        <source>重新加密学员密码失败（%1），学员数据库没有改动。</source>
        <translation>Re-sealing the learner passwords failed (%1); the learner database is unchanged.</translation>
    </message>
    <message>
        <source>学员密码已改用桌面密钥环中的随机密钥加密。</source>
        <translation>The learner passwords are now sealed with a random key in the desktop keyring.</translation>
    </message>
    <message>
        <source>演示已结束。

刚才您看到了本软件的一次完整挂机：用演示学员一键登陆本机上的模拟学习平台，打开“未完成课程”，逐门打开课程播放页并保持播放，一门学完自动换下一门，直到没有未完成的课程（状态栏变红即表示学完了）。

要用自己的帐号学习：关闭本窗口，不带 --demo 启动软件，在“学员管理”中添加学员，再点“一键登陆”。</source>
        <translation>The demo has finished.

You have just watched a whole unattended study: the demo learner logged in to the simulated portal on this computer, opened &quot;Unfinished courses&quot;, played each course in turn and moved on to the next once one was finished, until no unfinished course was left (a red status bar means all done).

To study with your own account: close this window, start the program without --demo, add a learner in &quot;Learners&quot; and press &quot;Login&quot;.</translation>
    </message>
    <message>
        <source>还有学员在各自的窗口中学习。关闭本窗口将结束所有学员的学习并退出软件，确定要退出吗？</source>
        <translation>Other learners are studying in their own windows. Closing this window ends every learner&apos;s study and quits the program. Quit anyway?</translation>
    </message>
    <message>
        <source>请先选择要修改的学员姓名！</source>
        <translation>Please choose the learner to change first!</translation>
    </message>
    <message>
        <source>请先输入学员姓名！只是个代号，在软件中学员姓名不能重复。</source>
        <translation>Please enter a learner name first! It is just a label, and no two learners may share it.</translation>
    </message>
    <message>
        <source>请先输入学习登陆网址（学习登陆前有登陆口【即要求输帐号密码时】的那个网址）！</source>
        <translation>Please enter the login address first (the page with the login form, where the account and password are asked)!</translation>
    </message>
    <message>
        <source>请先输入学员帐号（即学习登陆时的帐号或用户名）！</source>
        <translation>Please enter the account first (the account or user name you log in with)!</translation>
    </message>
    <message>
        <source>请先输入学习登陆网址（即登陆前有登陆口的那个网址）！</source>
        <translation>Please enter the login address first (the page with the login form)!</translation>
    </message>
    <message>
        <source>请先输入学员帐号（即登陆时的帐号或用户名）</source>
        <translation>Please enter the account first (the account or user name you log in with)</translation>
    </message>
    <message>
        <source>系统中已存在此学员！请使用其它的学员姓名（只是个代号）。
若你想对此学员进行修改，则请进入“修改学员”页进行修改。</source>
        <translation>This learner exists already! Please use another name (it is just a label).
To change this learner, use the &quot;Change learner&quot; page.</translation>
    </message>
    <message>
        <source>学员：%1 在系统中已存在，修改学员失败。换个其它学员姓名（只是个代号，不能重复）试试。</source>
        <translation>Learner %1 exists already: the change failed. Try another name (just a label; it must be unique).</translation>
    </message>
    <message>
        <source>学员姓名</source>
        <translation>The learner name</translation>
    </message>
    <message>
        <source>登陆网址</source>
        <translation>The login address</translation>
    </message>
    <message>
        <source>登陆帐号</source>
        <translation>The account</translation>
    </message>
    <message>
        <source>登陆密码</source>
        <translation>The password</translation>
    </message>
    <message>
        <source>太长了，最多%1个字符！</source>
        <translation> is too long: at most %1 characters!</translation>
    </message>
    <message>
        <source>中不能有换行、制表等控制字符，请重新输入！</source>
        <translation> must not hold line breaks, tabs or other control characters. Please type it again!</translation>
    </message>
    <message>
        <source>添加学员成功!</source>
        <translation>Learner added!</translation>
    </message>
    <message>
        <source>修改学员成功!</source>
        <translation>Learner changed!</translation>
    </message>
    <message>
        <source>请先选择要删除的用户!</source>
        <translation>Please choose the learner to remove first!</translation>
    </message>
    <message>
        <source>确实要删除此学员 [%1] 吗？</source>
        <translation>Really remove the learner [%1]?</translation>
    </message>
    <message>
        <source>用户:%1已成功删除!</source>
        <translation>Learner %1 removed!</translation>
    </message>
    <message>
        <source>默认密码（不安全）</source>
        <translation>the default password (not safe)</translation>
    </message>
    <message>
        <source>自设的数据库密码</source>
        <translation>a database password of your own</translation>
    </message>
    <message>
        <source>桌面密钥环中的随机密钥</source>
        <translation>a random key in the desktop keyring</translation>
    </message>
    <message>
        <source>注意：已保存的学员密码只受默认密码保护，得到 dbase.fgb 的人都能解开。请运行 kovrel store rekey 换用自己的密码或桌面密钥环。</source>
        <translation>Note: the saved learner passwords are protected by the default password only; anyone with dbase.fgb can open them. Run kovrel store rekey to use a password of your own or the desktop keyring.</translation>
    </message>
    <message>
        <source>检测到本挂机软件有更新，请到%1中下载最新软件。</source>
        <translation>A newer version of this program is out: download it from %1.</translation>
    </message>
    <message>
        <source>无法读取设置文件 %1：%2。</source>
        <translation>Cannot read the settings file %1: %2. </translation>
    </message>
    <message>
        <source>设置文件中可能有学员数据库的密码，程序不能以默认设置运行，请检查该文件后重新启动。</source>
        <translation>It may hold the learner database password, so the program cannot run with the defaults. Please check the file and start again.</translation>
    </message>
    <message>
        <source>演示模式：模拟门户 %1，时间倍率 %2（程序里的 1 分钟实际只需 %3 秒）。</source>
        <translation>Demo: simulated portal %1, time scale %2 (a minute in the program takes %3 seconds).</translation>
    </message>
    <message>
        <source>学员“%1”的窗口正在关闭，请稍后再打开。</source>
        <translation>The window of learner &quot;%1&quot; is closing; please open it again in a moment.</translation>
    </message>
    <message>
        <source>学员“%1”不在学员列表中。</source>
        <translation>Learner &quot;%1&quot; is not in the list of learners.</translation>
    </message>
    <message>
        <source>第%1个专题班</source>
        <translation>special class %1</translation>
    </message>
    <message>
        <source>课程：%1</source>
        <translation>courses: %1</translation>
    </message>
    <message>
        <source>课程：全部</source>
        <translation>courses: all</translation>
    </message>
    <message>
        <source>网速：%1</source>
        <translation>network speed: %1</translation>
    </message>
    <message>
        <source>快速换课</source>
        <translation>quick switch</translation>
    </message>
    <message>
        <source>继续上次的学习？
学员：%1
模式：自动换课%2
选择：</source>
        <translation>Carry on with the last study?
Learner: %1
Mode: auto-switch %2
Choices: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>无法建立数据文件夹 %1：%2</source>
        <translation>Cannot create the data folder %1: %2</translation>
    </message>
    <message>
        <source>数据文件夹 %1 不可写：%2</source>
        <translation>The data folder %1 is not writable: %2</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>%1，主机 %2</source>
        <translation>%1, host %2</translation>
    </message>
    <message>
        <source>无法建立学员数据库：%1</source>
        <translation>Cannot create the learner database: %1</translation>
    </message>
    <message>
        <source>（</source>
        <translation> (</translation>
    </message>
    <message>
        <source>）</source>
        <translation>)</translation>
    </message>
    <message>
        <source>帮助文件资源缺失</source>
        <translation>The help page is missing from the program&apos;s resources</translation>
    </message>
    <message>
        <source>无法写入文件 %1：</source>
        <translation>Cannot write the file %1: </translation>
    </message>
    <message>
        <source>未结束</source>
        <translation>not ended</translation>
    </message>
    <message>
        <source>课程已全部学完</source>
        <translation>all courses studied</translation>
    </message>
    <message>
        <source>已放弃：课程页面一直出错</source>
        <translation>given up: the course page stayed faulty</translation>
    </message>
    <message>
        <source>中断：程序在本次学习结束前退出</source>
        <translation>interrupted: the program ended before the run</translation>
    </message>
    <message>
        <source>被新开始的学习取代</source>
        <translation>replaced by a new run</translation>
    </message>
    <message>
        <source>已停止（%1）</source>
        <translation>stopped (%1)</translation>
    </message>
    <message>
        <source>登陆</source>
        <translation>logged in</translation>
    </message>
    <message>
        <source>重新登陆</source>
        <translation>logged in again</translation>
    </message>
    <message>
        <source>重新登陆失败</source>
        <translation>logging in again failed</translation>
    </message>
    <message>
        <source>进度不动，重新打开课程</source>
        <translation>progress stood still, course reopened</translation>
    </message>
    <message>
        <source>换课</source>
        <translation>next course</translation>
    </message>
    <message>
        <source>课程页面出错</source>
        <translation>course page faulty</translation>
    </message>
    <message>
        <source>放弃本次学习</source>
        <translation>run given up</translation>
    </message>
    <message>
        <source>继续上次的学习</source>
        <translation>resumed</translation>
    </message>
    <message>
        <source>接续第%1次</source>
        <translation>carries on run %1</translation>
    </message>
    <message>
        <source>回答播放页面的提问</source>
        <translation>answered the player page&apos;s question</translation>
    </message>
    <message>
        <source>已回答播放页面的提问：%1</source>
        <translation>Answered the player page&apos;s question: %1</translation>
    </message>
    <message>
        <source>回答播放页面的提问需要至少一个按钮文字，例如“继续学习”。</source>
        <translation>Answering the player page&apos;s questions needs at least one button text, such as “继续学习”.</translation>
    </message>
    <message>
        <source>自动登陆失败！原因：</source>
        <translation>Automatic login failed! Reason: </translation>
    </message>
    <message>
        <source>网站证书与记住的不同：可能是网站换了证书，也可能有人冒充网站！（主机 %1，记住的证书指纹 SHA-256 %2，现在的证书指纹 %3）</source>
        <translation>The site&apos;s certificate differs from the one remembered: the site may have renewed it, or someone may be posing as the site! (host %1, remembered certificate fingerprint SHA-256 %2, current certificate fingerprint %3)</translation>
    </message>
    <message>
        <source>网站证书不受信任（自签名、已过期或与网址不符）！（主机 %1，证书指纹 SHA-256 %2）</source>
        <translation>The site&apos;s certificate is not trusted (self-signed, expired or for another address)! (host %1, certificate fingerprint SHA-256 %2)</translation>
    </message>
    <message>
        <source>信任此证书</source>
        <translation>Trust this certificate</translation>
    </message>
    <message>
        <source>网站证书不受信任（自签名、已过期或与网址不符），学习网页打不开。

主机：%1
颁发者：%2
有效期：%3 至 %4
证书指纹（SHA-256）：
%5

只在确认这是您的学习网站时才信任此证书：以后只接受这个证书，且只用于这个主机。</source>
        <translation>The site&apos;s certificate is not trusted (self-signed, expired or for another address), so the learning pages do not open.

Host: %1
Issuer: %2
Valid: %3 to %4
Certificate fingerprint (SHA-256):
%5

Trust this certificate only if you are sure this is your learning site: from now on this certificate alone is accepted, and only for this host.</translation>
    </message>
    <message>
        <source>程序被结束（关机或会话结束），留待继续</source>
        <translation>The program was ended (a shutdown or the session&apos;s end); left to be resumed</translation>
    </message>
    <message>
        <source>课程页面上没有“播放”链接，没有打开课程。等待下一次自动换课。</source>
        <translation>The course page has no &quot;播放&quot; (play) link, so no course was opened. Waiting for the next switch.</translation>
    </message>
    <message>
        <source>数据文件夹 %1 正在被另一个 kovrel（进程 %2）使用：同一个数据文件夹只能由一个 kovrel 学习。请使用已经打开的窗口，或者先退出它。</source>
        <translation>The data folder %1 is in use by another kovrel (process %2): only one kovrel can study from a data folder. Use the window that is already open, or quit it first.</translation>
    </message>
    <message>
        <source>必须是以 http:// 或 https:// 开头的网址，请重新输入！</source>
        <translation> must be an address starting with http:// or https://. Please enter it again!</translation>
    </message>
    <message>
        <source>学员的登陆网址不是以 http:// 或 https:// 开头的网址，请在学员管理中改正。</source>
        <translation>the learner&apos;s login address does not start with http:// or https://. Correct it in the learner manager.</translation>
    </message>
    <message>
        <source>停止当前的自动换课并开始新的吗？</source>
        <translation>Stop the running automatic study and start the new one?</translation>
    </message>
    <message>
        <source>上次的学习已经没有未完成的课程，无需继续。</source>
        <translation>The last study has no unfinished course left: nothing to carry on.</translation>
    </message>
    <message>
        <source>学员的登陆网址用的还是示例主机 %1：请点工具栏的“设置”按钮填写学习门户主机，再在“学员管理”中改正学员的登陆网址。</source>
        <translation>The learner&apos;s login address still uses the example host %1: press “Settings” in the toolbar to fill in the portal host, then correct the learner&apos;s login address in “Learners”.</translation>
    </message>
    <message>
        <source>找不到主机 %1：请检查学员的登陆网址（“学员管理”）和学习门户主机（工具栏的“设置”按钮）是否写对。</source>
        <translation>Host %1 was not found: check the learner&apos;s login address (“Learners”) and the portal host (“Settings” in the toolbar) for typing mistakes.</translation>
    </message>
    <message>
        <source>打开学员管理</source>
        <translation>Open Learners</translation>
    </message>
    <message>
        <source> — 未检查：前面的步骤失败了</source>
        <translation> — not checked: an earlier step failed</translation>
    </message>
    <message>
        <source> — 期望：</source>
        <translation> — expected: </translation>
    </message>
    <message>
        <source>；找到：</source>
        <translation>; found: </translation>
    </message>
    <message>
        <source>；网页分析：%1</source>
        <translation>; page analysis: %1</translation>
    </message>
    <message>
        <source>门户检查：%1 项全部通过。</source>
        <translation>Portal check: all %1 steps held.</translation>
    </message>
    <message>
        <source>门户检查没有做完。</source>
        <translation>The portal check did not finish.</translation>
    </message>
    <message>
        <source>门户检查：第 %1 项失败：</source>
        <translation>Portal check: step %1 failed: </translation>
    </message>
    <message>
        <source>。%1 项通过，%2 项因此未检查。</source>
        <translation>. %1 held, %2 not checked because of it.</translation>
    </message>
    <message>
        <source>登陆后打开（--open）或点到（--click）的网页</source>
        <translation>the page opened (--open) or clicked to (--click) after the login</translation>
    </message>
    <message>
        <source>学员的登陆网址能打开</source>
        <translation>the learner&apos;s login address opens</translation>
    </message>
    <message>
        <source>登陆口</source>
        <translation>Login form</translation>
    </message>
    <message>
        <source>输入框 loginName 和 pass</source>
        <translation>the input fields loginName and pass</translation>
    </message>
    <message>
        <source>提交后不再显示登陆口（“用户名”和“密   码”或“登 录”）</source>
        <translation>after submitting, no login form any more (“用户名” with “密   码” or “登 录”)</translation>
    </message>
    <message>
        <source>问候语</source>
        <translation>Greeting</translation>
    </message>
    <message>
        <source>“退出系统”…“欢迎您:”姓名“个人中心”…“每年规定总学时”</source>
        <translation>“退出系统” … “欢迎您:” name “个人中心” … “每年规定总学时”</translation>
    </message>
    <message>
        <source>专题班列表网页</source>
        <translation>Page of the special classes</translation>
    </message>
    <message>
        <source>“我的专题班”</source>
        <translation>“我的专题班”</translation>
    </message>
    <message>
        <source>网页中有“我的专题班”</source>
        <translation>the page holds “我的专题班”</translation>
    </message>
    <message>
        <source>专题班的“进入”链接</source>
        <translation>The class&apos;s “进入” link</translation>
    </message>
    <message>
        <source>第 %1 个“进入”链接（第 %2 个专题班）</source>
        <translation>“进入” link number %1 (special class %2)</translation>
    </message>
    <message>
        <source>进入专题班</source>
        <translation>Entering the class</translation>
    </message>
    <message>
        <source>点击“进入”后专题班在新窗口中打开</source>
        <translation>clicking “进入” opens the class in a new window</translation>
    </message>
    <message>
        <source>课程列表网页</source>
        <translation>Course list page</translation>
    </message>
    <message>
        <source>课程表格</source>
        <translation>Course table</translation>
    </message>
    <message>
        <source>第 2 行第 1 格为“课件名称”的表格</source>
        <translation>a table whose row 2, column 1 reads “课件名称”</translation>
    </message>
    <message>
        <source>表格的列</source>
        <translation>Table columns</translation>
    </message>
    <message>
        <source>第 2 行第 5 列为“学习进度”</source>
        <translation>row 2, column 5 reads “学习进度”</translation>
    </message>
    <message>
        <source>课程行</source>
        <translation>Course rows</translation>
    </message>
    <message>
        <source>第 3 行起每行一门课程，第 5 列为进度（如 35%）</source>
        <translation>one course per row from row 3, its progress in column 5 (such as 35%)</translation>
    </message>
    <message>
        <source>“播放”链接</source>
        <translation>“播放” links</translation>
    </message>
    <message>
        <source>每门课程一个文字为“播放”的链接</source>
        <translation>one link reading “播放” per course</translation>
    </message>
    <message>
        <source>课程播放器</source>
        <translation>Course player</translation>
    </message>
    <message>
        <source>点击第一门未学完课程的“播放”后在第二个标签中打开</source>
        <translation>clicking “播放” of the first unfinished course opens it in the second tab</translation>
    </message>
    <message>
        <source>播放器的框架</source>
        <translation>Player frame</translation>
    </message>
    <message>
        <source>第一个嵌入对象是可读的框架（任何来源）</source>
        <translation>the first embedded object is a readable frame (of any origin)</translation>
    </message>
    <message>
        <source>播放器标记</source>
        <translation>Player markers</translation>
    </message>
    <message>
        <source>框架中有“教师简介”和“课程简介”或“id=myFlash”，或网页中有“是否退出正在观看的课件”</source>
        <translation>“教师简介” and “课程简介”, or “id=myFlash”, in the frame, or “是否退出正在观看的课件” in the page</translation>
    </message>
    <message>
        <source>开始学习的链接</source>
        <translation>Start links</translation>
    </message>
    <message>
        <source>框架中有 images/play.png、images/enter-gray.gif 或“进入课程”链接</source>
        <translation>an images/play.png, images/enter-gray.gif or “进入课程” link in the frame</translation>
    </message>
    <message>
        <source>学习进度走动</source>
        <translation>Progress moves</translation>
    </message>
    <message>
        <source>%1 分钟（两个学习周期）内进度变化</source>
        <translation>the progress changes within %1 minutes (two study ticks)</translation>
    </message>
    <message>
        <source>网页没有回应</source>
        <translation>the page did not answer</translation>
    </message>
    <message>
        <source>学员数据库中读不到这个学员</source>
        <translation>the learner cannot be read from the learner database</translation>
    </message>
    <message>
        <source>%1 打不开：</source>
        <translation>%1 does not open: </translation>
    </message>
    <message>
        <source>%1 已打开</source>
        <translation>%1 opened</translation>
    </message>
    <message>
        <source>输入框填写不进去</source>
        <translation>the fields cannot be filled in</translation>
    </message>
    <message>
        <source>网页中没有 %1</source>
        <translation>the page has no %1</translation>
    </message>
    <message>
        <source>都已找到并填写</source>
        <translation>both found and filled in</translation>
    </message>
    <message>
        <source>提交后仍显示登陆口：帐号或密码不对，或网站拒绝了登陆</source>
        <translation>the login form is still shown after submitting: the account or password is wrong, or the portal refused the login</translation>
    </message>
    <message>
        <source>提交后登陆口不见了</source>
        <translation>the login form went away after submitting</translation>
    </message>
    <message>
        <source>网页中没有“退出系统”“个人中心”之间的问候语和姓名</source>
        <translation>the page has no greeting with a name between “退出系统” and “个人中心”</translation>
    </message>
    <message>
        <source>欢迎您:%1</source>
        <translation>欢迎您:%1</translation>
    </message>
    <message>
        <source>--open %1：网页没有打开</source>
        <translation>--open %1: the page did not open</translation>
    </message>
    <message>
        <source>--click %1：网页中没有这个链接</source>
        <translation>--click %1: the page has no such link</translation>
    </message>
    <message>
        <source>--click %1：网页没有打开</source>
        <translation>--click %1: the page did not open</translation>
    </message>
    <message>
        <source>网页中没有“我的专题班”</source>
        <translation>the page has no “我的专题班”</translation>
    </message>
    <message>
        <source>有</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>网页中只列出 %1 个专题班</source>
        <translation>the page lists only %1 special classes</translation>
    </message>
    <message>
        <source>网页的第 %1 个链接</source>
        <translation>link number %1 of the page</translation>
    </message>
    <message>
        <source>专题班没有在新窗口中打开，或打开后读不出</source>
        <translation>the class did not open in a new window, or could not be read there</translation>
    </message>
    <message>
        <source>网页中没有表格</source>
        <translation>the page has no table</translation>
    </message>
    <message>
        <source>%1 个表格，第 2 行第 1 格依次为 %2</source>
        <translation>%1 tables, their row 2, column 1 reading %2</translation>
    </message>
    <message>
        <source>第 %1 个表格</source>
        <translation>table number %1</translation>
    </message>
    <message>
        <source>第 %1 行第 5 列是“%2”，不是百分数</source>
        <translation>row %1, column 5 reads “%2”, not a percentage</translation>
    </message>
    <message>
        <source>表格中没有课程（也许都已学完）</source>
        <translation>the table lists no course (perhaps all are finished)</translation>
    </message>
    <message>
        <source>%1 门课程；第一门“%2”，进度 %3</source>
        <translation>%1 courses; the first “%2” at %3</translation>
    </message>
    <message>
        <source>%1 个“播放”链接，%2 门课程</source>
        <translation>%1 “播放” links for %2 courses</translation>
    </message>
    <message>
        <source>专题班的课程都已到 100%，没有课程可打开</source>
        <translation>every course of the class is at 100%: no course to open</translation>
    </message>
    <message>
        <source>点击“%1”的“播放”后没有打开新窗口</source>
        <translation>clicking “播放” of “%1” opened no new window</translation>
    </message>
    <message>
        <source>读不到第一个嵌入对象（共 %1 个）：不是框架，或框架没有文档</source>
        <translation>the first embedded object (of %1) cannot be read: it is no frame, or the frame has no document</translation>
    </message>
    <message>
        <source>可读，标题“%1”（共 %2 个嵌入对象）</source>
        <translation>readable, titled “%1” (%2 embedded objects)</translation>
    </message>
    <message>
        <source>“教师简介”和“课程简介”</source>
        <translation>“教师简介” and “课程简介”</translation>
    </message>
    <message>
        <source>网页中的“是否退出正在观看的课件”</source>
        <translation>“是否退出正在观看的课件” in the page</translation>
    </message>
    <message>
        <source>一个也没有</source>
        <translation>none of them</translation>
    </message>
    <message>
        <source>框架中的 %1 个链接都不是</source>
        <translation>none of the frame&apos;s %1 links</translation>
    </message>
    <message>
        <source>%1 → %2（%3 秒后）</source>
        <translation>%1 → %2 (after %3 seconds)</translation>
    </message>
    <message>
        <source>课程已学完（%1 秒后）</source>
        <translation>the course is finished (after %1 seconds)</translation>
    </message>
    <message>
        <source>课程列表显示登陆口：网站退出了登陆</source>
        <translation>the course list shows the login form: the portal logged the learner out</translation>
    </message>
    <message>
        <source>仍是 %1</source>
        <translation>still %1</translation>
    </message>
    <message>
        <source>正在自动学习或登陆：请先停止，再检查门户。</source>
        <translation>A study or a login is running: stop it first, then check the portal.</translation>
    </message>
    <message>
        <source>打开登陆网址</source>
        <translation>Login address</translation>
    </message>
    <message>
        <source>提交登陆</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>没有桌面会话总线（D-Bus），密钥环无法使用。</source>
        <translation>There is no desktop session bus (D-Bus): no keyring can be used.</translation>
    </message>
    <message>
        <source> — 未检查：检查已取消</source>
        <translation> — not checked: the check was cancelled</translation>
    </message>
    <message>
        <source>门户检查已取消：%1 项通过，%2 项未检查。</source>
        <translation>Portal check cancelled: %1 steps passed, %2 not checked.</translation>
    </message>
</context>
<context>
    <name>LoginPanel</name>
    <message>
        <source> 请选择要登陆的学员登陆</source>
        <translation> Choose the learner to log in</translation>
    </message>
    <message>
        <source> 登陆中...有点慢，请耐心等候</source>
        <translation> Logging in... this can be slow, please wait</translation>
    </message>
    <message>
        <source>关闭一键登陆</source>
        <translation>Close the login panel</translation>
    </message>
    <message>
        <source>登陆</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>在新窗口中学习</source>
        <translation>Study in a new window</translation>
    </message>
    <message>
        <source>在单独的窗口中登陆并学习，与其他学员互不影响</source>
        <translation>Log in and study in a window of its own, apart from the other learners</translation>
    </message>
    <message>
        <source>检查门户</source>
        <translation>Check portal</translation>
    </message>
    <message>
        <source>像自动学习一样走一遍学习网站（登陆、课程列表、专题班、播放器），说出哪一步找不到需要的东西</source>
        <translation>Walk the learning portal as an unattended study would (login, course list, special class, player) and say which step does not find what it needs</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>警告</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>Veltrano挂机助手Z2016-02 (%1)</source>
        <translation>Veltrano study assistant Z2016-02 (%1)</translation>
    </message>
</context>
<context>
    <name>NetSpeedDialog</name>
    <message>
        <source>    软件即将进入自动换课学习模式，  软件会</source>
        <translation>    The program is about to study with</translation>
    </message>
    <message>
        <source>自动操作，软件自动操作时软件下方的提示栏会</source>
        <translation>auto-switching. While it works by itself, the</translation>
    </message>
    <message>
        <source>提示软件当前所做的动作，请不要再手工操作学</source>
        <translation>status bar at the bottom says what it does:</translation>
    </message>
    <message>
        <source>习网页。</source>
        <translation>please leave the study pages alone.</translation>
    </message>
    <message>
        <source>    注意： </source>
        <translation>    Note: </translation>
    </message>
    <message>
        <source>    您的电脑不能设为待机（睡眠）模式【待机</source>
        <translation>    Do not let your computer sleep [sleep</translation>
    </message>
    <message>
        <source>会断网导致挂机失败，笔记本电脑用电池时一般</source>
        <translation>cuts the network and stops the study; laptops</translation>
    </message>
    <message>
        <source>会设待机模式。关显示屏没影响】。  </source>
        <translation>on battery usually sleep. A dark screen is fine].  </translation>
    </message>
    <message>
        <source>我平时学习时，网页显示速度   很快！</source>
        <translation>When I study, pages show   very fast!</translation>
    </message>
    <message>
        <source>我平时学习时，网页显示速度   一般般了！</source>
        <translation>When I study, pages show   at a fair speed!</translation>
    </message>
    <message>
        <source>我平时学习时，网页显示速度   比较慢！</source>
        <translation>When I study, pages show   rather slowly!</translation>
    </message>
    <message>
        <source>我平时学习时，网页显示速度   很慢！！</source>
        <translation>When I study, pages show   slowly!!</translation>
    </message>
    <message>
        <source>我平时学习时，网页显示速度   非常慢！！</source>
        <translation>When I study, pages show   very slowly!!</translation>
    </message>
    <message>
        <source>重要提示：</source>
        <translation>Important:</translation>
    </message>
    <message>
        <source>网速设置：</source>
        <translation>Network speed:</translation>
    </message>
    <message>
        <source>软件自动操作时要等网页显示，软件等网页显示时</source>
        <translation>Working by itself, the program waits for pages to show,</translation>
    </message>
    <message>
        <source>要暂停，根据您的网速及学习网站网速，请您选择：</source>
        <translation>pausing meanwhile. For your network and the portal, choose:</translation>
    </message>
    <message>
        <source>另注意：部分课学习进度不能增加的，删除这种课。</source>
        <translation>Also: remove courses whose progress never rises.</translation>
    </message>
    <message>
        <source>我知道了，点击这里软件进入自动换课模式学习</source>
        <translation>Understood: click here to start auto-switching</translation>
    </message>
</context>
<context>
    <name>PlayerMonitor</name>
    <message>
        <source>单课程学习模式 【注意：此模式下不会自动换课】</source>
        <translation>Single course [no auto-switching]</translation>
    </message>
    <message>
        <source>当前为单课程学习模式，课程名未知。</source>
        <translation>Single course: name unknown.</translation>
    </message>
    <message>
        <source>自动换课1学习模式【自动换所有“未完成课程”】</source>
        <translation>Auto 1 [all &quot;Unfinished courses&quot;]</translation>
    </message>
    <message>
        <source>自动换课2学习模式【自动换“我的专题班”课程】</source>
        <translation>Auto 2 [&quot;My special classes&quot;]</translation>
    </message>
</context>
<context>
    <name>QWebEnginePage</name>
    <message>
        <source>Are you sure you want to leave this page? Changes that you made may not be saved.</source>
        <translation>Are you sure you want to leave this page? Changes that you made may not be saved.</translation>
    </message>
</context>
<context>
    <name>ReportWindow</name>
    <message>
        <source>学习报告</source>
        <translation>Study report</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>事件</source>
        <translation>Event</translation>
    </message>
    <message>
        <source>说明</source>
        <translation>Detail</translation>
    </message>
    <message>
        <source>课程</source>
        <translation>Course</translation>
    </message>
    <message>
        <source>开始进度</source>
        <translation>First progress</translation>
    </message>
    <message>
        <source>结束进度</source>
        <translation>Last progress</translation>
    </message>
    <message>
        <source>已学完</source>
        <translation>Finished</translation>
    </message>
    <message>
        <source>学习时间</source>
        <translation>Study time</translation>
    </message>
    <message>
        <source>保存图表…</source>
        <translation>Save chart…</translation>
    </message>
    <message>
        <source>保存表格…</source>
        <translation>Save tables…</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>第%1次：%2，%3</source>
        <translation>Run %1: %2, %3</translation>
    </message>
    <message>
        <source>还没有学习记录。</source>
        <translation>No study history yet.</translation>
    </message>
    <message>
        <source>无法读取学习记录：%1</source>
        <translation>Cannot read the study history: %1</translation>
    </message>
    <message>
        <source>学员：%1&#x3000;模式：自动换课%2&#x3000;选择：%3
结束：%4&#x3000;用时：%5&#x3000;进度上升的时间：%6</source>
        <translation>Learner: %1   Mode: auto-switch %2   Choices: %3
End: %4   Length: %5   Time with rising progress: %6</translation>
    </message>
    <message>
        <source>是</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>否</source>
        <translation>No</translation>
    </message>
    <message>
        <source>保存图表</source>
        <translation>Save chart</translation>
    </message>
    <message>
        <source>学习进度.png</source>
        <translation>progress.png</translation>
    </message>
    <message>
        <source>PNG 图片 (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>保存表格</source>
        <translation>Save tables</translation>
    </message>
    <message>
        <source>学习报告.csv</source>
        <translation>study-report.csv</translation>
    </message>
    <message>
        <source>CSV 表格 (*.csv)</source>
        <translation>CSV tables (*.csv)</translation>
    </message>
</context>
<context>
    <name>RunNotices</name>
    <message>
        <source>学员 %1：%2</source>
        <translation>Learner %1: %2</translation>
    </message>
    <message>
        <source>所有课程都已学完，停止挂机。</source>
        <translation>Every course is finished: study stopped.</translation>
    </message>
    <message>
        <source>课程页面已连续%1分钟读不到课程（网络或网站出错），停止挂机。</source>
        <translation>No course could be read for %1 minutes (network or site error): study stopped.</translation>
    </message>
    <message>
        <source>学习结束</source>
        <translation>Study ended</translation>
    </message>
    <message>
        <source>课程已学完</source>
        <translation>Course finished</translation>
    </message>
    <message>
        <source>“%1”已学完，开始学习“%2”。</source>
        <translation>&quot;%1&quot; is finished; now studying &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>自动登陆失败</source>
        <translation>Login failed</translation>
    </message>
    <message>
        <source>用户被退出后重新登陆失败，将在下一次自动换课时再试。</source>
        <translation>Logging in again after a logout failed; trying again at the next switch.</translation>
    </message>
    <message>
        <source>学习网站连不上</source>
        <translation>Portal unreachable</translation>
    </message>
    <message>
        <source>已连续%1分钟读不到课程页面（网络或网站出错），仍在重试。</source>
        <translation>The course list has been unreadable for %1 minutes (network or site error); still trying.</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>网址和语言（下次启动时生效）</source>
        <translation>Addresses and language (apply at the next start)</translation>
    </message>
    <message>
        <source>学习门户主机：</source>
        <translation>Portal host:</translation>
    </message>
    <message>
        <source>主机名或IP地址，可带 :端口，例如 portal.veltrano.example</source>
        <translation>Host name or IP address with an optional :port, e.g. portal.veltrano.example</translation>
    </message>
    <message>
        <source>更新检查主机：</source>
        <translation>Update host:</translation>
    </message>
    <message>
        <source>软件作者下载网站的主机名，可带 :端口；留空则不检查更新</source>
        <translation>Host of the maker&apos;s download site, with an optional :port; empty: no update check</translation>
    </message>
    <message>
        <source>作者主页：</source>
        <translation>Maker&apos;s page:</translation>
    </message>
    <message>
        <source>“最新软件”按钮打开的网址（http:// 或 https://）；留空则该按钮不可用</source>
        <translation>The address the &quot;Latest&quot; button opens (http:// or https://); empty disables the button</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System language</translation>
    </message>
    <message>
        <source>界面语言：</source>
        <translation>Language:</translation>
    </message>
    <message>
        <source>学习（保存后立即生效）</source>
        <translation>Study (applies when saved)</translation>
    </message>
    <message>
        <source>放弃时间（分钟）：</source>
        <translation>Give up after (minutes):</translation>
    </message>
    <message>
        <source>课程列表连续出错多少分钟后放弃本次学习（%1 到 %2）</source>
        <translation>Minutes of a faulty course list before the run is given up (%1 to %2)</translation>
    </message>
    <message>
        <source>快速换课：两次检查之间每30秒看一次当前课程</source>
        <translation>Quick switch: look at the current course every 30 s between checks</translation>
    </message>
    <message>
        <source>桌面通知（保存后立即生效）</source>
        <translation>Desktop notices (apply when saved)</translation>
    </message>
    <message>
        <source>学习结束时</source>
        <translation>When a run ends</translation>
    </message>
    <message>
        <source>一门课程学完时</source>
        <translation>When a course is finished</translation>
    </message>
    <message>
        <source>被退出后重新登陆失败时</source>
        <translation>When logging in again after a logout fails</translation>
    </message>
    <message>
        <source>学习网站一直连不上时</source>
        <translation>When the portal stays unreachable</translation>
    </message>
    <message>
        <source>连不上多少分钟后通知：</source>
        <translation>Notice after (minutes):</translation>
    </message>
    <message>
        <source>课程页面连续读不到多少分钟后通知（%1 到 %2）</source>
        <translation>Minutes of an unreadable course list before the notice (%1 to %2)</translation>
    </message>
    <message>
        <source>学员密码的保护</source>
        <translation>Learner password protection</translation>
    </message>
    <message>
        <source>改用密钥环</source>
        <translation>Use the keyring</translation>
    </message>
    <message>
        <source>用存放在桌面密钥环中的随机密钥重新加密所有学员密码</source>
        <translation>Re-seal every learner password with a random key kept in the desktop keyring</translation>
    </message>
    <message>
        <source>现在使用：</source>
        <translation>Now in use:</translation>
    </message>
    <message>
        <source>改用自设的数据库密码：在命令行运行 kovrel store rekey</source>
        <translation>To use a database password of your own, run kovrel store rekey</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>设置文件：%1</source>
        <translation>Settings file: %1</translation>
    </message>
    <message>
        <source>（学员数据库打不开）</source>
        <translation>(the learner database cannot be opened)</translation>
    </message>
    <message>
        <source>回答播放页面中的提问（如“您还在学习吗？”）</source>
        <translation>Answer the player page&apos;s questions (such as “您还在学习吗？”)</translation>
    </message>
    <message>
        <source>回答按钮上的文字：</source>
        <translation>Texts of the answering buttons:</translation>
    </message>
    <message>
        <source>播放页面提问时，点击文字是其中之一的按钮；多个文字用逗号分开</source>
        <translation>When the player page asks, the button whose text is one of these is clicked; separate several texts with commas</translation>
    </message>
    <message>
        <source>登陆时选择“信任此证书”的网站证书：主机和证书指纹（SHA-256）</source>
        <translation>Site certificates trusted with “Trust this certificate” at login: host and certificate fingerprint (SHA-256)</translation>
    </message>
    <message>
        <source>移除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>信任的证书：</source>
        <translation>Trusted certificates:</translation>
    </message>
</context>
<context>
    <name>SpecialClassDialog</name>
    <message>
        <source>专题班对话框</source>
        <translation>Special class</translation>
    </message>
    <message>
        <source>学习第：</source>
        <translation>Study class no.:</translation>
    </message>
    <message>
        <source>个专题班内容</source>
        <translation> in the list</translation>
    </message>
    <message>
        <source>请选择你要学习的专题班之后，</source>
        <translation>Choose the special class to study,</translation>
    </message>
    <message>
        <source>点下面的确定，有点慢，请耐心</source>
        <translation>then press OK below. It can be slow,</translation>
    </message>
    <message>
        <source>等待。</source>
        <translation>please wait.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>提示：</source>
        <translation>Status:</translation>
    </message>
</context>
<context>
    <name>StudyPanel</name>
    <message>
        <source>自动挂机学习中...</source>
        <translation>Studying unattended...</translation>
    </message>
    <message>
        <source>当前学习模式：</source>
        <translation>Study mode:</translation>
    </message>
    <message>
        <source>单课程学习模式 [注意：此模式下不会自动换课]</source>
        <translation>Single course [no auto-switching]</translation>
    </message>
    <message>
        <source>当前课程名称：</source>
        <translation>Course:</translation>
    </message>
    <message>
        <source>课程要求学习时间（分钟）：</source>
        <translation>Required study time (minutes):</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>学习计时（秒）：</source>
        <translation>Study time (seconds):</translation>
    </message>
    <message>
        <source>提示框最小化</source>
        <translation>Shrink the panel</translation>
    </message>
    <message>
        <source>提示框最大化</source>
        <translation>Expand the panel</translation>
    </message>
</context>
<context>
    <name>TabHost</name>
    <message>
        <source>关闭第二页面</source>
        <translation>Close the second page</translation>
    </message>
</context>
<context>
    <name>ToolbarRow</name>
    <message>
        <source>学员管理</source>
        <translation>Learners</translation>
    </message>
    <message>
        <source>新增、修改或删除学员</source>
        <translation>Add, change or remove learners</translation>
    </message>
    <message>
        <source>一键登陆</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>选择学员，自动打开登陆网址并登陆</source>
        <translation>Choose a learner, open the learner&apos;s login page and log in</translation>
    </message>
    <message>
        <source>自动换课1</source>
        <translation>Auto 1</translation>
    </message>
    <message>
        <source>从“未完成课程”列表的第一门课开始自动学习</source>
        <translation>Study unattended from the first course of &quot;Unfinished courses&quot;</translation>
    </message>
    <message>
        <source>自动换课2</source>
        <translation>Auto 2</translation>
    </message>
    <message>
        <source>选择“我的专题班”中的课程自动学习</source>
        <translation>Study chosen courses of &quot;My special classes&quot; unattended</translation>
    </message>
    <message>
        <source>学习报告</source>
        <translation>Report</translation>
    </message>
    <message>
        <source>查看每次挂机学习的进度图表、事件和课程</source>
        <translation>Progress chart, events and courses of every unattended run</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>门户地址、更新地址、学习设置和学员密码的保护</source>
        <translation>Portal address, update address, study settings and password protection</translation>
    </message>
    <message>
        <source>如何使用</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>打开使用教程</source>
        <translation>Open the help page</translation>
    </message>
    <message>
        <source>打开软件作者的网页，查看最新软件</source>
        <translation>Open the maker&apos;s page to look for the latest version</translation>
    </message>
    <message>
        <source>最新软件</source>
        <translation>Latest</translation>
    </message>
    <message>
        <source>分析网页</source>
        <translation>Analyse</translation>
    </message>
    <message>
        <source>把各网页标签的结构写入数据文件夹</source>
        <translation>Write every tab&apos;s page structure to the data folder</translation>
    </message>
    <message>
        <source>当前学员：</source>
        <translation>Learner:</translation>
    </message>
    <message>
        <source>有新软件</source>
        <translation>New version</translation>
    </message>
    <message>
        <source>设置文件中没有填写软件作者的网页（ui/makerPage），此按钮不可用</source>
        <translation>The settings file names no maker&apos;s page (ui/makerPage): this button is off</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>打开主窗口</source>
        <translation>Open the window</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>当前登陆学员：</source>
        <translation>Logged-in learner: </translation>
    </message>
</context>
</TS>
