<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QObject</name>
    <message>
        <source>Sync:ConnectError</source>
        <translation>機器に接続できませんでした。</translation>
    </message>
    <message>
        <source>Sync:OtherPCOnlineError</source>
        <translation>機器は別のコンピューターとオンラインです。</translation>
    </message>
    <message>
        <source>Sync:CompoundError</source>
        <translation>機器との同期に失敗しました。</translation>
    </message>
    <message>
        <source>Preset:StorePresetError</source>
        <translation>プリセットを保存できませんでした。</translation>
    </message>
    <message>
        <source>Scene:StoreError</source>
        <translation>シーンを保存できませんでした。</translation>
    </message>
</context>
</TS>
