<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>QObject</name>
    <message>
        <source>0x00000010</source>
        <translation>内部バックアップ電池が完全に消耗しているか、装着されていません。/電池の交換は販売店にご依頼ください。</translation>
    </message>
    <message>
        <source>0x00000014</source>
        <translation>内部メモリーに保存されたカレントプリセットが失われました。/プリセットを保存し直してください。</translation>
    </message>
    <message>
        <source>0x00000015</source>
        <translation>内部メモリーに保存された設定が失われました。/プロジェクトと機器を同期し直してください。</translation>
    </message>
</context>
</TS>
