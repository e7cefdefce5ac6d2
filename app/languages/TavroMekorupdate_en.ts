<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CLogin</name>
    <message>
        <source>98024</source>
        <translation>98024</translation>
    </message>
    <message>
        <source>98306</source>
        <translation>98306</translation>
    </message>
    <message>
        <source>98049</source>
        <translation>98049</translation>
    </message>
    <message>
        <source>98039</source>
        <translation>98039</translation>
    </message>
    <message>
        <source>98064</source>
        <translation>98064</translation>
    </message>
    <message>
        <source>98329</source>
        <translation>98329</translation>
    </message>
    <message>
        <source>98054</source>
        <translation>98054</translation>
    </message>
    <message>
        <source>98199</source>
        <translation>98199</translation>
    </message>
    <message>
        <source>98099</source>
        <translation>98099</translation>
    </message>
    <message>
        <source>98139</source>
        <translation>98139</translation>
    </message>
    <message>
        <source>98129</source>
        <translation>98129</translation>
    </message>
    <message>
        <source>98149</source>
        <translation>98149</translation>
    </message>
    <message>
        <source>98224</source>
        <translation>98224</translation>
    </message>
    <message>
        <source>98234</source>
        <translation>98234</translation>
    </message>
    <message>
        <source>98319</source>
        <translation>98319</translation>
    </message>
    <message>
        <source>98405</source>
        <translation>98405</translation>
    </message>
</context>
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
    <name>tavroupdate</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>语言类型</source>
        <translation>Language</translation>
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
        <source>诊断程序语言切换成功！</source>
        <translation>The language was changed. It takes effect at the next start.</translation>
    </message>
    <message>
        <source>正在登录，请稍等……</source>
        <translation>Signing in, please wait...</translation>
    </message>
    <message>
        <source>产品类型   </source>
        <translation>Product type   </translation>
    </message>
    <message>
        <source>记住我</source>
        <translation>Remember me</translation>
    </message>
    <message>
        <source>登陆</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>注册</source>
        <translation>Sign up</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>密  码 </source>
        <translation>Password </translation>
    </message>
    <message>
        <source>用户名 </source>
        <translation>User name </translation>
    </message>
    <message>
        <source>无法访问系统的密钥环，密码不会被记住。登录不受影响。</source>
        <translation>The system keyring cannot be reached, so the password will not be remembered. Signing in works as usual.</translation>
    </message>
    <message>
        <source>用户名不能为空，请输入！</source>
        <translation>The user name must not be empty. Please enter it.</translation>
    </message>
    <message>
        <source>密码不能为空，请输入！</source>
        <translation>The password must not be empty. Please enter it.</translation>
    </message>
    <message>
        <source>用户不存在！</source>
        <translation>No such user.</translation>
    </message>
    <message>
        <source>密码错误！</source>
        <translation>Wrong password.</translation>
    </message>
    <message>
        <source>用户名或密码错误！</source>
        <translation>Wrong user name or password.</translation>
    </message>
    <message>
        <source>用户名或密码不能为空！</source>
        <translation>The user name or password must not be empty.</translation>
    </message>
    <message>
        <source>该用户号被系统保留！</source>
        <translation>This account is reserved by the system.</translation>
    </message>
    <message>
        <source>网络有故障，请检查网络连接！</source>
        <translation>Network fault. Please check the network connection.</translation>
    </message>
    <message>
        <source>服务器端命令执行异常！</source>
        <translation>The server failed to execute the request.</translation>
    </message>
    <message>
        <source>服务器的登录回复无法识别，请稍后再试！</source>
        <translation>The server&apos;s answer to the sign-in could not be understood. Please try again later.</translation>
    </message>
    <message>
        <source>还未获取到产品注册信息！请确认您选择了正确的产品类型！</source>
        <translation>No registered product was found. Please check that you chose the right product type.</translation>
    </message>
    <message>
        <source>连接服务器超时！</source>
        <translation>The connection to the server timed out.</translation>
    </message>
    <message>
        <source>上页</source>
        <translation>Previous page</translation>
    </message>
    <message>
        <source>下页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>未登陆</source>
        <translation>Not signed in</translation>
    </message>
    <message>
        <source>未发现u盘</source>
        <translation>No USB disk found</translation>
    </message>
    <message>
        <source>Tavro updrift 登陆</source>
        <translation>Tavro updrift - Sign in</translation>
    </message>
    <message>
        <source>软件列表</source>
        <translation>Software list</translation>
    </message>
    <message>
        <source>已登陆</source>
        <translation>Signed in</translation>
    </message>
    <message>
        <source>需要更新的软件个数为：</source>
        <translation>Packages to update: </translation>
    </message>
    <message>
        <source>现在发现系统里有多个u盘,请选择一个作为程序的安装目录,如果您不知道选择哪个u盘,您可以将其它不相关的u盘暂时拔掉即可</source>
        <translation>Several USB disks were found. Please choose the one to install the software on. If you are not sure which one, unplug the other USB disks for now.</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>选择</source>
        <translation>Tick</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>已安装版本</source>
        <translation>Installed version</translation>
    </message>
    <message>
        <source>升级版本</source>
        <translation>Upgrade version</translation>
    </message>
    <message>
        <source>最新版本</source>
        <translation>Latest version</translation>
    </message>
    <message>
        <source>最高版本</source>
        <translation>Highest version</translation>
    </message>
    <message>
        <source>正在刷新，请稍等……</source>
        <translation>Refreshing, please wait...</translation>
    </message>
    <message>
        <source>可升级软件</source>
        <translation>Upgradable</translation>
    </message>
    <message>
        <source>已更新软件</source>
        <translation>Updated</translation>
    </message>
    <message>
        <source>历史诊断软件</source>
        <translation>Diagnostic history</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>刷新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>诊断软件</source>
        <translation>Diagnostic</translation>
    </message>
    <message>
        <source>历史版本</source>
        <translation>History</translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>无软件需要升级，所有软件已是最新</source>
        <translation>No software needs an upgrade: everything is up to date.</translation>
    </message>
    <message>
        <source>没有要搜寻的相关软件</source>
        <translation>No software with that name.</translation>
    </message>
    <message>
        <source>Tavro mirun 手机应用程序</source>
        <translation>Tavro Mirun phone application</translation>
    </message>
    <message>
        <source>您还没有选择软件，请选择一个软件再试！</source>
        <translation>No software is selected. Select one and try again.</translation>
    </message>
    <message>
        <source>获取历史软件版本失败：请求参数为空！</source>
        <translation>Could not get the older versions: a request parameter is empty.</translation>
    </message>
    <message>
        <source>获取历史软件版本失败：请求参数非法！</source>
        <translation>Could not get the older versions: a request parameter is invalid.</translation>
    </message>
    <message>
        <source>抱歉！该软件没有历史版本！</source>
        <translation>Sorry, this software has no older versions.</translation>
    </message>
    <message>
        <source>抱歉，该软件暂无历史版本信息！</source>
        <translation>Sorry, no older versions of this software are known yet.</translation>
    </message>
    <message>
        <source>没有发现u盘,请插入u盘进行下载！</source>
        <translation>No USB disk found. Insert a USB disk to download.</translation>
    </message>
    <message>
        <source>还没选择下载软件，请返回可升级软件界面选择需要下载的软件！</source>
        <translation>No software is selected for download. Go back to the upgradable software and select what to download.</translation>
    </message>
    <message>
        <source>U盘空间大小可能不足，请换空间更大的U盘</source>
        <translation>The USB disk may not have enough free space. Use a larger USB disk.</translation>
    </message>
    <message>
        <source>获取诊断软件失败：服务器超时！</source>
        <translation>Could not get the diagnostic software: the server did not answer.</translation>
    </message>
    <message>
        <source>因网站更新了诊断接头资料，需删除当前存储的所有诊断软件！</source>
        <translation>The platform has updated the diagnostic connector data: all diagnostic software stored now must be deleted.</translation>
    </message>
    <message>
        <source>获取诊断软件失败：请求不存在！</source>
        <translation>Could not get the diagnostic software: the request does not exist.</translation>
    </message>
    <message>
        <source>获取诊断软件失败：请求参数为空！</source>
        <translation>Could not get the diagnostic software: a request parameter is empty.</translation>
    </message>
    <message>
        <source>获取诊断软件失败：请求参数非法！</source>
        <translation>Could not get the diagnostic software: a request parameter is invalid.</translation>
    </message>
    <message>
        <source>获取诊断软件失败：请求失败！</source>
        <translation>Could not get the diagnostic software: the request failed.</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>安装版本</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>安装进度</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>已下载：</source>
        <translation>Downloaded: </translation>
    </message>
    <message>
        <source>已安装：</source>
        <translation>Installed: </translation>
    </message>
    <message>
        <source>U盘空间不足，请换空间更大的U盘，或者U盘接触不良，程序将退出安装！</source>
        <translation>The USB disk is full or badly connected. Use a USB disk with more room; the installation stops now.</translation>
    </message>
    <message>
        <source>安装未完成，由于相关应用程序正在运行。需要立刻关闭相关应用程序来完成安装么？否则将在电脑重启后再安装！</source>
        <translation>The installation is not finished because related programs are running. Close them now to finish the installation? Otherwise it is finished after the computer restarts.</translation>
    </message>
    <message>
        <source>网络故障，请检测网络后再登录！</source>
        <translation>Network failure. Check the network and sign in again.</translation>
    </message>
    <message>
        <source>网络故障，请检测网络后再试！</source>
        <translation>Network failure. Check the network and try again.</translation>
    </message>
    <message>
        <source>下载成功</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>安装成功</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>重启安装</source>
        <translation>Install after restart</translation>
    </message>
    <message>
        <source>还有%1个车型软件%2可升级，您要继续升级吗？</source>
        <translation>%1 more vehicle programs%2 can be upgraded. Upgrade them too?</translation>
    </message>
    <message>
        <source>下载安装失败！</source>
        <translation>Download and installation failed!</translation>
    </message>
    <message>
        <source>下载安装完毕！</source>
        <translation>Download and installation finished!</translation>
    </message>
    <message>
        <source>同意</source>
        <translation>Agree</translation>
    </message>
    <message>
        <source>不同意</source>
        <translation>Disagree</translation>
    </message>
    <message>
        <source>下一步</source>
        <translation>Next</translation>
    </message>
    <message>
        <source>上一步</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>返回</source>
        <translation>Back</translation>
    </message>
    <message>
        <source>注册条款</source>
        <translation>Terms of sign-up</translation>
    </message>
    <message>
        <source>* 账号</source>
        <translation>* Account</translation>
    </message>
    <message>
        <source>* 邮箱</source>
        <translation>* E-mail</translation>
    </message>
    <message>
        <source>* 密码</source>
        <translation>* Password</translation>
    </message>
    <message>
        <source>* 密码确认</source>
        <translation>* Confirm password</translation>
    </message>
    <message>
        <source>移动电话</source>
        <translation>Mobile phone</translation>
    </message>
    <message>
        <source>固定电话</source>
        <translation>Office phone</translation>
    </message>
    <message>
        <source>绑定</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>公司名称</source>
        <translation>Company</translation>
    </message>
    <message>
        <source>国家</source>
        <translation>Country</translation>
    </message>
    <message>
        <source>省份</source>
        <translation>Province</translation>
    </message>
    <message>
        <source>城市</source>
        <translation>City</translation>
    </message>
    <message>
        <source>邮编</source>
        <translation>Postal code</translation>
    </message>
    <message>
        <source>服务条款</source>
        <translation>Terms of service</translation>
    </message>
    <message>
        <source>注册通行证</source>
        <translation>Create account</translation>
    </message>
    <message>
        <source>客户信息</source>
        <translation>Customer information</translation>
    </message>
    <message>
        <source>必须以字母开头，如：U007</source>
        <translation>Must start with a letter, e.g. U007</translation>
    </message>
    <message>
        <source>字母、数字或字母数字组合，如：abc123456</source>
        <translation>Letters, digits or both, e.g. abc123456</translation>
    </message>
    <message>
        <source>您还没输入账号，请输入账号！</source>
        <translation>Please enter an account name.</translation>
    </message>
    <message>
        <source>账号太短，账号必须五个字符以上！</source>
        <translation>The account name is too short: it needs at least five characters.</translation>
    </message>
    <message>
        <source>您还没输入密码，请输入密码！</source>
        <translation>Please enter a password.</translation>
    </message>
    <message>
        <source>密码太短，请重新输入不少于六位的密码！</source>
        <translation>The password is too short: enter at least six characters.</translation>
    </message>
    <message>
        <source>两次输入密码不一致，请输入确认密码！</source>
        <translation>The two passwords differ. Please confirm the password.</translation>
    </message>
    <message>
        <source>您还没有输入邮箱，请输入邮箱！！</source>
        <translation>Please enter an e-mail address.</translation>
    </message>
    <message>
        <source>网络通讯错误！</source>
        <translation>Network communication error.</translation>
    </message>
    <message>
        <source>注册通行证成功，请继续！您的CC号为：</source>
        <translation>The account was created. Please go on. Your CC number is: </translation>
    </message>
    <message>
        <source>注册提示</source>
        <translation>Sign-up</translation>
    </message>
    <message>
        <source>用户名重复！</source>
        <translation>This user name is already taken.</translation>
    </message>
    <message>
        <source>用户名格式错误！请检查用户名是否包含特殊字符？</source>
        <translation>The user name has a wrong format. Does it contain special characters?</translation>
    </message>
    <message>
        <source>密码格式错误！</source>
        <translation>The password has a wrong format.</translation>
    </message>
    <message>
        <source>邮箱未设置！</source>
        <translation>No e-mail address given.</translation>
    </message>
    <message>
        <source>邮箱格式不正确！</source>
        <translation>The e-mail address has a wrong format.</translation>
    </message>
    <message>
        <source>邮箱已被使用！</source>
        <translation>This e-mail address is already in use.</translation>
    </message>
    <message>
        <source>电话格式错误！</source>
        <translation>The office phone number has a wrong format.</translation>
    </message>
    <message>
        <source>手机格式不正确！</source>
        <translation>The mobile phone number has a wrong format.</translation>
    </message>
    <message>
        <source>网络异常！</source>
        <translation>Network error.</translation>
    </message>
    <message>
        <source>加密失败！</source>
        <translation>Encryption failed.</translation>
    </message>
    <message>
        <source>认证失败，非法令牌！</source>
        <translation>Authentication failed: invalid token.</translation>
    </message>
    <message>
        <source>绑定邮箱已受理，请及时查看邮件完成绑定！</source>
        <translation>The binding was accepted. Please read the mail we sent to complete it.</translation>
    </message>
    <message>
        <source>获取客户信息失败：非法令牌！</source>
        <translation>Could not get the customer information: invalid token.</translation>
    </message>
    <message>
        <source>获取客户信息失败！</source>
        <translation>Could not get the customer information.</translation>
    </message>
    <message>
        <source>访问网络失败！</source>
        <translation>Could not reach the network.</translation>
    </message>
    <message>
        <source>抱歉！获取不到国家信息。如需输入，麻烦阁下手动输入。</source>
        <translation>Sorry, no countries are available. Please type the country yourself.</translation>
    </message>
    <message>
        <source>请先选择国家！</source>
        <translation>Please choose a country first.</translation>
    </message>
    <message>
        <source>抱歉！该国家缺省相关省份信息。如需输入，麻烦阁下手动输入。</source>
        <translation>Sorry, no provinces are available for this country. Please type the province yourself.</translation>
    </message>
    <message>
        <source>请先选择省份！</source>
        <translation>Please choose a province first.</translation>
    </message>
    <message>
        <source>抱歉！该省份缺省相关城市信息。如需输入，麻烦阁下手动输入。</source>
        <translation>Sorry, no cities are available for this province. Please type the city yourself.</translation>
    </message>
    <message>
        <source>修改客户信息失败：认证失败！</source>
        <translation>Could not save the customer information: authentication failed.</translation>
    </message>
    <message>
        <source>修改客户信息成功！</source>
        <translation>The customer information was saved.</translation>
    </message>
    <message>
        <source>修改客户信息失败：</source>
        <translation>Could not save the customer information: </translation>
    </message>
    <message>
        <source>修改客户信息失败：服务器端命令执行异常！</source>
        <translation>Could not save the customer information: the server failed to run the command.</translation>
    </message>
    <message>
        <source>用户名或者密码错误，或者选择的产品类型不一致</source>
        <translation>Wrong user name or password, or the product type chosen does not match.</translation>
    </message>
    <message>
        <source>登录错误,网络有问题</source>
        <translation>Login failed: there is a network problem.</translation>
    </message>
    <message>
        <source>登录错误：</source>
        <translation>Login failed: </translation>
    </message>
    <message>
        <source>用户名下没有产品可以升级</source>
        <translation>No product of this user can be upgraded.</translation>
    </message>
    <message>
        <source>不能升级该用户名下的产品，该产品序列号为：</source>
        <translation>The product of this user cannot be upgraded. Its serial number is: </translation>
    </message>
    <message>
        <source>服务条款无法显示：网页组件未能加载。</source>
        <translation>The terms cannot be shown: the web view module could not be loaded.</translation>
    </message>
    <message>
        <source>服务器回复的数据过多，无法处理！</source>
        <translation>The server&apos;s reply holds more data than can be handled.</translation>
    </message>
    <message>
        <source>文件夹 %1 一直被其他程序锁定（已等待 %2 秒）</source>
        <translation>the folder %1 stays locked by another program (waited %2 s)</translation>
    </message>
</context>
</TS>
