// Shown when no tab is active.
import { House, Monitor, Plus } from "lucide-react";

export function EmptyWorkspace(props: { onOpenHome: () => void; onNew: () => void }) {
    return (
        <section className="empty-workspace" data-testid="empty-workspace">
            <span className="empty-ring">
                <Monitor size={30} />
            </span>
            <span className="eyebrow">WORKSPACE</span>
            <h1>没有打开的标签</h1>
            <p>点击左侧的文件夹查看 SSH 列表，或点击一个连接直接打开终端。</p>
            <div className="empty-actions">
                <button type="button" className="button ghost" onClick={props.onOpenHome}>
                    <House size={15} />
                    打开首页
                </button>
                <button type="button" className="button primary" onClick={props.onNew}>
                    <Plus size={15} />
                    新建连接
                </button>
            </div>
        </section>
    );
}
