#!/usr/bin/env python3
"""Writes the reader's sample novels into the stand-in's data folder:
10003, a long novel of 320 chapters, and 10004, a short one of 8 chapters.
The prose is our own, put together from the sentences below in a fixed
order (a seeded generator), so every run writes the same files.

    tools/bookservice/scripts/make_sample_novels.py [DATA_FOLDER]
"""
import json
import os
import random
import sys

SENTENCES = [
    "河湾里的灯坊开了三代，门口那盏铜灯从来没有熄过。",
    "阿岚每天天不亮就起来擦灯罩，一共四十九只，一只也不能漏。",
    "父亲说，灯罩上只要留下一个指印，夜里的光就会弯。",
    "镇上的人都说灯坊的光能照到对岸，可谁也没有真的去量过。",
    "那年春天，河水涨得特别早，码头的石阶淹到了第七级。",
    "外乡来的货船在雾里迷了路，是灯坊的光把它们引回了湾里。",
    "船老大送来一筐新茶，说什么也不肯收钱。",
    "阿岚把茶晒在屋顶上，满屋子都是青草一样的香气。",
    "傍晚的时候，她坐在门槛上剥豆子，看着渡船一趟一趟地来回。",
    "隔壁的木匠在刨一块桐木，刨花卷成小小的筒，落了一地。",
    "他说要给灯坊做一扇新门，旧的那扇已经关不严了。",
    "风从门缝里钻进来，吹得灯芯忽明忽暗。",
    "祖母留下一本账簿，上面记的不是钱，而是每一夜点灯的时辰。",
    "阿岚一页一页地翻，发现有一夜的记录被人撕掉了。",
    "她去问父亲，父亲只是摇头，说那一夜的事不提也罢。",
    "镇口的老槐树下，说书人正讲到一半，围着的孩子们屏住了呼吸。",
    "雨下了整整三天，街上的青石板亮得能照出人影。",
    "灯油快用完了，去城里买油的人却迟迟没有回来。",
    "阿岚把最后半罐油分成了两份，一份点灯，一份留着应急。",
    "夜深了，河面上传来一声长长的汽笛，又很快被风吹散。",
    "第二天一早，有人在码头上捡到一只漂来的灯笼，纸上写着陌生的名字。",
    "她把灯笼挂在屋檐下，想着也许有人会来认领。",
    "三天过去，没有人来，灯笼上的字却被雨水洗得越来越淡。",
    "木匠的儿子从省城回来了，带回一箱子书和一脑袋新鲜的念头。",
    "他说城里已经通了电，一拉绳子，整条街都亮了。",
    "父亲听了半天没说话，起身去后院劈了一下午的柴。",
    "阿岚知道，父亲是怕灯坊有一天会没人需要。",
    "可是每到起雾的晚上，码头上总有人抬头找那盏铜灯。",
    "集市上卖糖人的老头捏了一只小船送给她，船头还挑着一盏灯。",
    "她把小船放在窗台上，早上的太阳照进来，糖人亮晶晶的。",
    "秋天的河水清得见底，能看见石缝里游来游去的小鱼。",
    "渡口的摆渡人换了新的竹篙，撑起船来比从前轻快了许多。",
    "学堂里传出读书声，一句一句，像是在数河边的石头。",
    "阿岚替母亲去庙里还愿，回来的路上遇见了一队挑盐的脚夫。",
    "脚夫们歇在灯坊门口，讨了一碗水，说起山那边的新路。",
    "听说新路修好以后，从城里到湾里只要半天工夫。",
    "她心里一动，想着也许能去城里看看那些不用点油的灯。",
    "夜里她做了一个梦，梦见满河的灯都漂了起来，一直漂到天上。",
    "醒来的时候，窗外正在下霜，屋顶白了一片。",
    "父亲已经在擦灯罩了，动作很慢，像是在跟它们说话。",
    "冬至那天，全镇的人都来灯坊借火，回家去点自家的灶。",
    "这是湾里的老规矩，据说借了灯坊的火，来年就不会迷路。",
    "阿岚站在门口，一盏一盏地把火递出去，手被烤得通红。",
    "最后来的是一个小女孩，她没有带灯，只捧着一只空碗。",
    "阿岚在碗里放了一截蜡烛，点着了，小女孩笑着跑进了夜色里。",
    "过了年，木匠的儿子真的在镇上开了一间电料铺。",
    "铺子门口挂着一只玻璃灯泡，白天也亮着，引得人们围着看。",
    "父亲去看了一回，回来以后在账簿上写下了一行字。",
    "阿岚偷偷翻开，上面写着：灯换了，光还是那个光。",
    "河水一年一年地流，灯坊的门换了三次，铜灯始终挂在原处。",
    "有一年发大水，半个镇子都泡在水里，只有灯坊那一片还亮着。",
    "人们划着木盆，循着光找到了高处，没有一个人走散。",
    "后来有人在灯坊旁边立了一块石碑，上面什么字也没有刻。",
    "阿岚说，不刻字也好，光照到哪里，哪里就是它的字。",
    "春天又来了，柳树抽出新芽，燕子在屋檐下重新搭窝。",
    "她把祖母的账簿誊了一份，把那一页空白也原样留着。",
    "也许有一天，会有人来把那一夜的故事补上。",
    "码头上新来了一个修船的年轻人，说话带着很重的口音。",
    "他修船的时候总爱哼一支调子，听不懂词，却叫人心里发暖。",
    "阿岚给他送过一回饭，他回赠了一只木头雕的灯座。",
]

TITLES = [
    "铜灯", "雾夜", "新茶", "旧门", "账簿", "雨巷", "灯油", "汽笛", "纸灯笼", "书箱",
    "劈柴", "糖人", "清河", "竹篙", "挑盐", "新路", "霜晨", "借火", "空碗", "灯泡",
    "大水", "石碑", "燕归", "誊抄", "修船", "木灯座", "晚渡", "河湾", "归舟", "长夜",
]


def chapter_paragraphs(rng, paragraphs):
    body = []
    for _ in range(paragraphs):
        count = rng.randint(3, 6)
        body.append("".join(rng.choice(SENTENCES) for _ in range(count)))
    return body


def write_novel(folder, book, chapters, paragraphs, seed):
    rng = random.Random(seed)
    root = os.path.join(folder, "novels", str(book["id"]))
    os.makedirs(os.path.join(root, "chapters"), exist_ok=True)
    catalog = []
    for n in range(chapters):
        chapter_id = book["id"] * 1000 + n + 1
        title = "第%d章 %s" % (n + 1, TITLES[(n * 7 + seed) % len(TITLES)])
        body = chapter_paragraphs(rng, rng.randint(*paragraphs))
        text = "".join("<p>\u3000\u3000%s</p>" % p for p in body)
        with open(os.path.join(root, "chapters", "%d.txt" % chapter_id), "w", encoding="utf-8") as out:
            out.write(text)
        catalog.append({
            "id": chapter_id,
            "title": title,
            "words": len(text),
            "is_vip": 0,
            "price": "0",
            "buy": 0,
            "update_time": 1700000000 + n * 3600,
        })
    book = dict(book)
    book["latest_chapter"] = catalog[-1]["title"]
    book["word"] = sum(c["words"] for c in catalog)
    for name, value in (("info.json", book), ("catalog.json", catalog)):
        with open(os.path.join(root, name), "w", encoding="utf-8") as out:
            json.dump(value, out, ensure_ascii=False, indent=1)
            out.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data")
    common = {"image_link": "", "over": 0, "vip": 0, "autoBuy": 0, "is_new": 0}
    write_novel(folder, dict(common, id=10003, url_id=60003, title="长河灯影", author="沈知远",
                             category="乡土", comment="河湾灯坊三代人的故事。", tag="乡土"),
                chapters=320, paragraphs=(5, 9), seed=3)
    write_novel(folder, dict(common, id=10004, url_id=60004, title="小城春雨", author="温禾",
                             category="散文", comment="一座小城的一个春天。", tag="散文", over=1),
                chapters=8, paragraphs=(8, 12), seed=4)


if __name__ == "__main__":
    main()
