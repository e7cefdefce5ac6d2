<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>InstallRootTrust</name>
    <message>
        <source>拒绝使用 %1：途经的文件夹 %2 属于其他用户</source>
        <translation>refused to use %1: the folder %2 on the way to it is owned by another user</translation>
    </message>
    <message>
        <source>拒绝使用 %1：途经的文件夹 %2 所有用户都能写入</source>
        <translation>refused to use %1: the folder %2 on the way to it can be written by any user</translation>
    </message>
    <message>
        <source>拒绝使用 %1：途经的文件夹 %2 组 %3 能写入，%4</source>
        <translation>refused to use %1: the folder %2 on the way to it can be written by the group %3, %4</translation>
    </message>
    <message>
        <source>拒绝使用 %1：途经的文件夹 %2 用户 %3 也能写入</source>
        <translation>refused to use %1: the folder %2 on the way to it can be written by the user %3 too</translation>
    </message>
    <message>
        <source>拒绝使用 %1：无法读取谁能写入 %2</source>
        <translation>refused to use %1: cannot read who may write %2</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是属于其他用户的符号链接</source>
        <translation>refused to use %1: it is a symbolic link owned by another user</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它经过属于其他用户的符号链接 %2</source>
        <translation>refused to use %1: it leads through a symbolic link owned by another user: %2</translation>
    </message>
    <message>
        <source>无法创建 %1</source>
        <translation>cannot create %1</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是不指向任何位置的符号链接</source>
        <translation>refused to use %1: it is a symbolic link that leads nowhere</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它经过的符号链接太多</source>
        <translation>refused to use %1: it leads through too many symbolic links</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它经过的符号链接 %2 对每个进程指向不同的位置</source>
        <translation>refused to use %1: it leads through %2, a symbolic link that leads elsewhere for every process</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向非文件夹的符号链接</source>
        <translation>refused to use %1: it is a symbolic link to something that is not a folder</translation>
    </message>
    <message>
        <source>拒绝使用 %1：检查时它指向的文件夹变了</source>
        <translation>refused to use %1: the folder it leads to changed while it was checked</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向其他用户的文件夹的符号链接</source>
        <translation>refused to use %1: it is a symbolic link to a folder owned by another user</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向所有用户都能写入的文件夹的符号链接</source>
        <translation>refused to use %1: it is a symbolic link to a folder others can write</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向组 %2 能写入的文件夹的符号链接，%3</source>
        <translation>refused to use %1: it is a symbolic link to a folder its group %2 can write, %3</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向组 %2 也能写入的文件夹的符号链接，%3</source>
        <translation>refused to use %1: it is a symbolic link to a folder the group %2 can write too, %3</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是指向用户 %2 也能写入的文件夹的符号链接</source>
        <translation>refused to use %1: it is a symbolic link to a folder the user %2 can write too</translation>
    </message>
    <message>
        <source>拒绝使用 %1：所有用户都能写入它</source>
        <translation>refused to use %1: any user can write it</translation>
    </message>
    <message>
        <source>拒绝使用 %1：组 %2 能写入它，%3</source>
        <translation>refused to use %1: the group %2 can write it, %3</translation>
    </message>
    <message>
        <source>拒绝使用 %1：用户 %2 也能写入它</source>
        <translation>refused to use %1: the user %2 can write it too</translation>
    </message>
    <message>
        <source>安装根目录 %1</source>
        <translation>the install root %1</translation>
    </message>
    <message>
        <source>无法创建 %1：那里有一个文件</source>
        <translation>cannot create %1: a file stands there</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是属于其他用户的文件夹</source>
        <translation>refused to use %1: it is a folder owned by another user</translation>
    </message>
    <message>
        <source>无法将 %1 设为仅所有者可用</source>
        <translation>cannot make %1 owner-only</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它是符号链接</source>
        <translation>refused to use %1: it is a symbolic link</translation>
    </message>
    <message>
        <source>无法打开 %1：%2</source>
        <translation>cannot open %1: %2</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它不是普通文件</source>
        <translation>refused to use %1: it is not a regular file</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它属于其他用户</source>
        <translation>refused to use %1: it is owned by another user</translation>
    </message>
    <message>
        <source>没有这个文件或文件夹</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>不允许这样做</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>路径中有一处不是文件夹</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>符号链接太多</source>
        <translation>too many symbolic links</translation>
    </message>
    <message>
        <source>名称太长</source>
        <translation>the name is too long</translation>
    </message>
    <message>
        <source>文件系统只读</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>磁盘已满</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>超出磁盘配额</source>
        <translation>the disk quota is exceeded</translation>
    </message>
    <message>
        <source>输入输出错误</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>out of memory</translation>
    </message>
    <message>
        <source>系统错误 %1</source>
        <translation>system error %1</translation>
    </message>
    <message>
        <source>无法创建 %1：%2</source>
        <translation>cannot create %1: %2</translation>
    </message>
    <message>
        <source>而该组不只属于您</source>
        <translation>a group not yours alone</translation>
    </message>
    <message>
        <source>而程序无法判断该组是否只属于您</source>
        <translation>and the program cannot tell whether that group is yours alone</translation>
    </message>
    <message>
        <source>%1（共 %2 个硬链接，在根文件夹旁边的文件夹中没有找到另一个名称）</source>
        <translation>%1 (%2 hard links in all; its other name was not found in a folder beside the root)</translation>
    </message>
    <message>
        <source>%1（另一个名称：%2）</source>
        <translation>%1 (other name: %2)</translation>
    </message>
    <message>
        <source>拒绝使用 %1：它的这些文件还有另一个名称（硬链接，用 cp -al 做的备份就是这样）：%2。请用 rm 删除每个另一个名称，不要删除这些正在使用的文件；要保留备份，请在删除之后再用不带 -l 的 cp 复制，不要在另一个名称仍是链接时复制到它上面</source>
        <translation>refused to use %1: these files of it have another name too (hard links, as a backup made with cp -al leaves them): %2. Remove each other name with rm, not these files, which are in use; to keep a backup, copy with cp without -l after that, not onto the other name while it is still a link</translation>
    </message>
    <message>
        <source>；</source>
        <comment>between the files a refusal names</comment>
        <translation>; </translation>
    </message>
</context>
<context>
    <name>public</name>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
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
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>复位</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>配置</source>
        <translation>Configure</translation>
    </message>
    <message>
        <source>上页</source>
        <translation>Page up</translation>
    </message>
    <message>
        <source>下页</source>
        <translation>Page down</translation>
    </message>
    <message>
        <source>历史</source>
        <translation>History</translation>
    </message>
    <message>
        <source>打印</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>高级</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>录制</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>回放</source>
        <translation>Play back</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>加载</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>绘图</source>
        <translation>Graph</translation>
    </message>
    <message>
        <source>新建消息</source>
        <translation>New message</translation>
    </message>
    <message>
        <source>删除消息</source>
        <translation>Delete message</translation>
    </message>
    <message>
        <source>发送消息</source>
        <translation>Send message</translation>
    </message>
    <message>
        <source>回复消息</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>放大</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>缩小</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>复原</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>旋转</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>拍照</source>
        <translation>Take photo</translation>
    </message>
    <message>
        <source>视频</source>
        <translation>Video</translation>
    </message>
    <message>
        <source>图像管理</source>
        <translation>Images</translation>
    </message>
    <message>
        <source>视频管理</source>
        <translation>Videos</translation>
    </message>
    <message>
        <source>导入</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>导出</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>重命名</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>同步目录</source>
        <translation>Sync catalogue</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Previous</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>蓝牙配对</source>
        <translation>Pair</translation>
    </message>
    <message>
        <source>取消配对</source>
        <translation>Unpair</translation>
    </message>
    <message>
        <source>蓝牙查找</source>
        <translation>Find devices</translation>
    </message>
    <message>
        <source>更多记录</source>
        <translation>More records</translation>
    </message>
    <message>
        <source>拨号</source>
        <translation>Dial</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>分享</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>一键清除</source>
        <translation>Clear all</translation>
    </message>
    <message>
        <source>桌面</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>退出程序</source>
        <translation>Exit program</translation>
    </message>
    <message>
        <source>WIFI</source>
        <translation>Wi-Fi</translation>
    </message>
    <message>
        <source>蓝牙</source>
        <translation>Bluetooth</translation>
    </message>
    <message>
        <source>诊断</source>
        <translation>Diagnosis</translation>
    </message>
    <message>
        <source>系统帮助</source>
        <translation>System help</translation>
    </message>
    <message>
        <source>浏览器</source>
        <translation>Browser</translation>
    </message>
    <message>
        <source>demo</source>
        <translation>Demo</translation>
    </message>
    <message>
        <source>维修资料</source>
        <translation>Repair data</translation>
    </message>
    <message>
        <source>论坛</source>
        <translation>Forum</translation>
    </message>
    <message>
        <source>汽车示波器</source>
        <translation>Oscilloscope</translation>
    </message>
    <message>
        <source>汽车点火</source>
        <translation>Ignition</translation>
    </message>
    <message>
        <source>传感器</source>
        <translation>Sensors</translation>
    </message>
    <message>
        <source>万用表</source>
        <translation>Multimeter</translation>
    </message>
    <message>
        <source>电瓶检测</source>
        <translation>Battery test</translation>
    </message>
    <message>
        <source>Ostrel资讯</source>
        <translation>Ostrel news</translation>
    </message>
    <message>
        <source>消息中心</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>升级中心</source>
        <translation>Update centre</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>四轮定位</source>
        <translation>Wheel alignment</translation>
    </message>
    <message>
        <source>维修社区</source>
        <translation>Repair community</translation>
    </message>
    <message>
        <source>快速查找</source>
        <translation>Quick search</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>SMS</translation>
    </message>
    <message>
        <source>网络管理</source>
        <translation>Network</translation>
    </message>
    <message>
        <source>历史数据导入导出</source>
        <translation>History data import/export</translation>
    </message>
    <message>
        <source>安装</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>图片管理</source>
        <translation>Pictures</translation>
    </message>
    <message>
        <source>手动升级</source>
        <translation>Manual update</translation>
    </message>
    <message>
        <source>我的数据</source>
        <translation>My data</translation>
    </message>
    <message>
        <source>诊断商店</source>
        <translation>Diagnosis store</translation>
    </message>
    <message>
        <source>照相</source>
        <translation>Camera</translation>
    </message>
    <message>
        <source>摄像</source>
        <translation>Video camera</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>内窥镜</source>
        <translation>Endoscope</translation>
    </message>
    <message>
        <source>反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>3G模块</source>
        <translation>3G module</translation>
    </message>
    <message>
        <source>有线连接</source>
        <translation>Wired network</translation>
    </message>
    <message>
        <source>u盘升级</source>
        <translation>USB-disk update</translation>
    </message>
    <message>
        <source>主板序列号</source>
        <translation>Main-board serial number</translation>
    </message>
    <message>
        <source>软键盘</source>
        <translation>Soft keyboard</translation>
    </message>
    <message>
        <source>CC</source>
        <translation>CC</translation>
    </message>
    <message>
        <source>远程协作</source>
        <translation>Remote assistance</translation>
    </message>
    <message>
        <source>文件导入</source>
        <translation>File import</translation>
    </message>
    <message>
        <source>无法连接到服务器</source>
        <translation>Cannot connect to the server</translation>
    </message>
    <message>
        <source>网络忙，请重试一次</source>
        <translation>The network is busy, please try once more</translation>
    </message>
    <message>
        <source>地址错误</source>
        <translation>Wrong address</translation>
    </message>
    <message>
        <source>密码错误</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>用户不存在</source>
        <translation>The user does not exist</translation>
    </message>
    <message>
        <source>用户状态异常</source>
        <translation>The user's state is abnormal</translation>
    </message>
    <message>
        <source>用户登录名或者密码错误或用户状态异常</source>
        <translation>Wrong login name or password, or the user's state is abnormal</translation>
    </message>
    <message>
        <source>数据输入有误</source>
        <translation>The data entered are wrong</translation>
    </message>
    <message>
        <source>请求参数为空</source>
        <translation>A request parameter is empty</translation>
    </message>
    <message>
        <source>请求参数不合法</source>
        <translation>A request parameter is invalid</translation>
    </message>
    <message>
        <source>请求不存在</source>
        <translation>The request does not exist</translation>
    </message>
    <message>
        <source>请求服务出错</source>
        <translation>The service request failed</translation>
    </message>
    <message>
        <source>没有查到对应的经销商信息</source>
        <translation>No matching dealer information was found</translation>
    </message>
    <message>
        <source>添加新页面</source>
        <translation>Add new page</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关闭其他页面</source>
        <translation>Close other pages</translation>
    </message>
    <message>
        <source>显示右边栏</source>
        <translation>Show right pane</translation>
    </message>
    <message>
        <source>隐藏右边栏</source>
        <translation>Hide right pane</translation>
    </message>
    <message>
        <source>显示左边栏</source>
        <translation>Show left pane</translation>
    </message>
    <message>
        <source>隐藏左边栏</source>
        <translation>Hide left pane</translation>
    </message>
    <message>
        <source>右移</source>
        <translation>Move right</translation>
    </message>
    <message>
        <source>左移</source>
        <translation>Move left</translation>
    </message>
    <message>
        <source>待机设定</source>
        <translation>Standby settings</translation>
    </message>
    <message>
        <source>关机选项</source>
        <translation>Shutdown options</translation>
    </message>
    <message>
        <source>关机</source>
        <translation>Shut down</translation>
    </message>
    <message>
        <source>重启</source>
        <translation>Restart</translation>
    </message>
    <message>
        <source>网络连接超时</source>
        <translation>The network connection timed out</translation>
    </message>
    <message>
        <source>通行证</source>
        <translation>Passport</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>新注册</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>用户/CC号/邮箱（已验证）</source>
        <translation>User/CC No./E-mail (verified)</translation>
    </message>
    <message>
        <source>密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>记住密码</source>
        <translation>Remember password</translation>
    </message>
    <message>
        <source>正在登录</source>
        <translation>Logging in</translation>
    </message>
    <message>
        <source>用户名或密码不能为空</source>
        <translation>User name and password must not be empty</translation>
    </message>
    <message>
        <source>系统错误</source>
        <translation>System error</translation>
    </message>
    <message>
        <source>进程%1(id:%2)切换失败!</source>
        <translation>Switching to process %1 (id: %2) failed!</translation>
    </message>
    <message>
        <source>密码加密失败</source>
        <translation>Password encryption failed</translation>
    </message>
    <message>
        <source>登录过期</source>
        <translation>Login expired</translation>
    </message>
    <message>
        <source>账号跟序列号不匹配</source>
        <translation>The account does not match the serial number</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>无法访问系统的密钥环，密码不会被记住。登录不受影响。</source>
        <translation>The system keyring cannot be reached, so the password will not be remembered. Signing in works as usual.</translation>
    </message>
    <message>
        <source>您确认退出诊断吗? 退出诊断后,请别忘记从车上取回OBD接头!</source>
        <translation>Do you really want to leave diagnosis? After leaving, do not forget to take the OBD connector back from the vehicle!</translation>
    </message>
    <message>
        <source>系统现在不允许关机!</source>
        <translation>The system does not allow shutting down now!</translation>
    </message>
    <message>
        <source>系统现在不允许重新启动!</source>
        <translation>The system does not allow restarting now!</translation>
    </message>
    <message>
        <source>配置错误</source>
        <translation>Configuration error</translation>
    </message>
    <message>
        <source>确定模块名称拼写是否正确!</source>
        <translation>Check that the module name is spelt correctly!</translation>
    </message>
    <message>
        <source>未知错误!</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>请先设定该页面帮助文件路径</source>
        <translation>Please set the help file path of this page first</translation>
    </message>
    <message>
        <source>当前模块</source>
        <translation>Current module</translation>
    </message>
    <message>
        <source>版本号</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>构建日期</source>
        <translation>Build date</translation>
    </message>
    <message>
        <source>版本文件不存在!</source>
        <translation>The version file does not exist!</translation>
    </message>
    <message>
        <source>查找路径为</source>
        <translation>Searched path</translation>
    </message>
    <message>
        <source>卡纸</source>
        <translation>Paper jam</translation>
    </message>
    <message>
        <source>纸将尽</source>
        <translation>Paper running out</translation>
    </message>
    <message>
        <source>缺纸/无纸</source>
        <translation>Out of paper</translation>
    </message>
    <message>
        <source>手柄抬起</source>
        <translation>Print head lever raised</translation>
    </message>
    <message>
        <source>打印机过热</source>
        <translation>Printer overheated</translation>
    </message>
    <message>
        <source>无法识别硬件/打印机不存在</source>
        <translation>Hardware not recognised / no printer</translation>
    </message>
    <message>
        <source>打印机正忙/等待超时</source>
        <translation>Printer busy / timed out</translation>
    </message>
    <message>
        <source>通信失败</source>
        <translation>Communication failed</translation>
    </message>
    <message>
        <source>无应答</source>
        <translation>No response</translation>
    </message>
    <message>
        <source>数据错误</source>
        <translation>Data error</translation>
    </message>
    <message>
        <source>正在读取打印机状态</source>
        <translation>Reading the printer status</translation>
    </message>
    <message>
        <source>关闭电源失败(新主板)</source>
        <translation>Power-off failed (new mainboard)</translation>
    </message>
    <message>
        <source>打开电源失败(新主板)</source>
        <translation>Power-on failed (new mainboard)</translation>
    </message>
    <message>
        <source>未知的打印机状态(0x%1)</source>
        <translation>Unknown printer status (0x%1)</translation>
    </message>
    <message>
        <source>正在打印，请完成打印后再退出!</source>
        <translation>Printing in progress; please let it finish before you exit!</translation>
    </message>
    <message>
        <source>服务器回复的数据过多</source>
        <translation>The server's reply holds too much data</translation>
    </message>
    <message>
        <source>登录失败：</source>
        <translation>Login failed: </translation>
    </message>
</context>
</TS>