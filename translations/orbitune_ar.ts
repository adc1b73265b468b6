<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>ContactPanel</name>
    <message>
        <source>CONTACT US</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your e-mail address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEND</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MAIL APP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RankUsPanel</name>
    <message>
        <source>Enjoying the game? Rate us and get a free spin of the fortune wheel!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LATER</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Thank you for rating us! You won %n free spin(s).</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>SPIN NOW</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsPanel</name>
    <message>
        <source>SETTINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound effects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Music</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIGN OUT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CONTACT US</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RATE US</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLOSE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdateNotice</name>
    <message>
        <source>Your version: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UPDATE NOW</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>orb::APIEmailController</name>
    <message>
        <source>Failed sending message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message was sent successfully!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>orb::NativeController</name>
    <message>
        <source>Look at me playing %1! Look at this screenshot. Download now: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A dear friend shared with you the mobile game: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download the innovating music video streaming trivia game for your mobile: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>orb::SettingsManager</name>
    <message>
        <source>Free Fortune Wheel Spin!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your fortune wheel FREE spin is ready...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daily Challenge Bonus!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your challenge bonus is ready...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message is empty.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>We&apos;d like to hear your game experience and suggestions.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>orb::UIUpdateNotification</name>
    <message>
        <source>IMPORTANT UPDATE NOTIFICATION</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
