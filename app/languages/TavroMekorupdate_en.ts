<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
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
        <source>现在发现系统里有多个u盘,请选择一个作为程序的安装目录,如果您不知道选择哪个u盘,您可以将其它不相关的u盘暂时拔掉即可</source>
        <translation type="unfinished" />
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>序号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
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
</context>
</TS>